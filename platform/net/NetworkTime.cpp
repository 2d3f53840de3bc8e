/*
 * Asks web servers for the time by sending HEAD requests one after another and reading the Date
 * header, moving on to the next endpoint after any failure. The date parser accepts one fixed
 * layout and reports anything else as no value, without throwing.
 */
#include "NetworkTime.h"

#include "HttpClient.h"

#include <array>
#include <cctype>
#include <charconv>

namespace {

// The digit check refuses a sign, which from_chars would accept as in "-5"; a number too large for
// int fails as well.
bool ReadNumber(std::string_view text, int& value) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc{};
}

}  // namespace

std::vector<std::string> TNetworkTimeOptions::DefaultEndpoints() {
  return {"https://www.google.com/", "https://www.cloudflare.com/"};
}

std::optional<TUtcTime> ParseHttpDate(std::string_view text) {
  // Fixed layout: "Www, DD Mmm YYYY HH:MM:SS GMT" (29 characters).
  if (text.size() != 29 || text.substr(3, 2) != ", " || text[7] != ' ' || text[11] != ' ' || text[16] != ' ' ||
      text[19] != ':' || text[22] != ':' || text.substr(25) != " GMT")
    return std::nullopt;
  static constexpr std::array<std::string_view, 12> Months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  unsigned month = 0;
  for (unsigned i = 0; i < Months.size(); ++i)
    if (text.substr(8, 3) == Months[i]) month = i + 1;
  int day, year, hour, minute, second;
  if (!month || !ReadNumber(text.substr(5, 2), day) || !ReadNumber(text.substr(12, 4), year) ||
      !ReadNumber(text.substr(17, 2), hour) || !ReadNumber(text.substr(20, 2), minute) ||
      !ReadNumber(text.substr(23, 2), second))
    return std::nullopt;
  using namespace std::chrono;
  const year_month_day date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(unsigned(day))};
  // date.ok() refuses days such as 31 Apr. Second 60 is let through for leap seconds and rolls
  // over: 23:59:60 becomes 00:00:00 of the next day.
  if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  return time_point_cast<microseconds>(sys_days(date) + hours(hour) + minutes(minute) + seconds(second));
}

std::optional<TUtcTime> GetNetworkTime(const TNetworkTimeOptions& options) {
  THttpOptions http;
  http.ConnectTimeoutMs = options.ConnectTimeoutMs;
  // The total limit covers connecting too, so the defaults give 3000 + 3000 = 6000 ms per
  // endpoint.
  http.TotalTimeoutMs = options.ConnectTimeoutMs + options.ResponseTimeoutMs;
  http.UserAgent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64)";
  http.CaFile = options.CaFile;
  http.Cancel = options.Cancel;
  for (const std::string& endpoint : options.Endpoints) {
    // A cancelled request looks like any other failed one, so without this test the loop would go
    // on to the next endpoint.
    if (options.Cancel && *options.Cancel) break;
    const THttpResponse response = HttpHead(endpoint, http);
    if (!response.Ok || response.Status != 200) continue;
    if (auto time = ParseHttpDate(response.Header("Date"))) return time;
  }
  return std::nullopt;
}
