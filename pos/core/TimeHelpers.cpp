#include "TimeHelpers.h"

#include <QDateTime>
#include <QLocale>

#include <array>
#include <cstdio>

using namespace std::chrono;

std::string FormatHTTPDate(TDateTime local) {
  static constexpr std::array<const char*, 7> Days = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> Months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const TUtcTime utc = LocalToUtc(local);
  const sys_days day = floor<days>(utc);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> time{floor<seconds>(utc - day)};
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d GMT", Days[weekday{day}.c_encoding()],
                unsigned(ymd.day()), Months[unsigned(ymd.month()) - 1], int(ymd.year()),
                int(time.hours().count()), int(time.minutes().count()), int(time.seconds().count()));
  return text;
}

TUtcTime LocalToUTCByTimeZone(TDateTime local) { return LocalToUtc(local); }

std::string ShortDateFormat() { return QLocale::system().dateFormat(QLocale::ShortFormat).toStdString(); }

// The locale's long time format carries the zone name; its short one with seconds added is the same
// time without it.
std::string LongTimeFormat() {
  QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
  if (!format.contains('s')) {
    const int minutes = format.lastIndexOf("mm");
    if (minutes >= 0) format.insert(minutes + 2, ":ss");
  }
  return format.toStdString();
}

std::string FormatDateTime(std::string_view format, TDateTime value) {
  const auto day = floor<days>(value);
  const year_month_day ymd{day};
  const hh_mm_ss<milliseconds> time{floor<milliseconds>(value - day)};
  const QDateTime moment(QDate(int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day()))),
                         QTime(int(time.hours().count()), int(time.minutes().count()),
                               int(time.seconds().count()), int(time.subseconds().count())),
                         Qt::UTC);  // as it stands: a local time skipped at a daylight-saving change is kept
  return QLocale::system()
      .toString(moment, QString::fromUtf8(format.data(), qsizetype(format.size())))
      .toStdString();
}
