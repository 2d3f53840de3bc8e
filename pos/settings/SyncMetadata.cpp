/*
 * Brings the master data up to date: it obtains one ZIP package, checks that it suits the running
 * program version and hands it to the import. RunMetadataSync steers this; a stored uuid leads
 * straight to the download, otherwise the user supplies a PIN or a file. DownloadMetadata gathers
 * its state in a TDownload, asks the service over HTTPS and turns to a newer local package when
 * the attempt throws. Times are compared in UTC and become local only when handed on as the
 * pending sync time, which has to be set before the import runs.
 */
#include "SyncMetadata.h"

#include <AppConfig.h>
#include <AppInfo.h>
#include <AsciiText.h>
#include <Currency.h>
#include <DatabaseBackup.h>
#include <DeveloperLog.h>
#include <GeneralHelpers.h>
#include <HttpClient.h>
#include <MachineSettings.h>
#include <NetworkTime.h>
#include <PosDialogs.h>
#include <PosRegistry.h>
#include <dmFirebird.h>

#include <nlohmann/json.hpp>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

constexpr const char* TempFileName = "kassora-temp.zip";
constexpr const char* UserAgent = "Kassora-Updater/1.0";

// An expected failure of the download; handled by the local fallback like a lost connection.
class EDownloadFailed : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// An empty Path means there is nothing to import, which is how the download reports "up to date",
// a cancel or an error already shown.
struct TPackage {
  std::string Path;
  bool Downloaded = false;  // produced by the download, so deleted when the synchronisation ends
};

// The state of one download: where its files go and what the fallback needs.
struct TDownload {
  fs::path Folder;
  // Set only once the configured drive was found among the removable ones, so UsbPath alone does
  // not mean that a copy is made.
  bool CopyToUsb = false;
  std::string UsbPath;
  std::string LocalPackage;
  // Empty when the name carries no usable stamp. An empty optional orders below every filled one,
  // and the newer-than checks rely on that.
  std::optional<TUtcTime> LocalStamp;
  std::optional<TUtcTime> StoredSyncTime;

  fs::path TempFile() const { return Folder / TempFileName; }
  // The error code overload keeps a missing or locked file from throwing, so this can be called
  // whether or not a download has begun.
  void DeleteTempFile() const {
    std::error_code ec;
    fs::remove(TempFile(), ec);
  }
};

// Empty pieces are kept: "a_" gives "a" and "", and an empty text gives one empty piece. The
// result thus has at least one element, so callers may read pieces[0] unchecked.
std::vector<std::string> SplitText(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    pieces.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return pieces;
    start = at + 1;
  }
}

// "/media/usb/" becomes "/media/usb", while "/" alone stays as it is because the size must exceed
// 1.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool ContainsAscii(std::string_view text, std::string_view part) {
  return UpperAsciiText(text).find(UpperAsciiText(part)) != std::string::npos;
}

// Writes the 14 digits that ParseSyncStamp reads back: 2024-03-05 07:08:09 gives "20240305070809".
// Rounding down to the day, not towards zero, keeps the time of day from going negative for
// instants before 1970.
std::string StampText(TUtcTime utc) {
  const sys_days day = floor<days>(utc);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> time{floor<seconds>(utc - day)};
  char text[24];
  std::snprintf(text, sizeof text, "%04d%02u%02u%02d%02d%02d", int(ymd.year()), unsigned(ymd.month()),
                unsigned(ymd.day()), int(time.hours().count()), int(time.minutes().count()),
                int(time.seconds().count()));
  return text;
}

// A package name's stamp, which is in UTC.
TUtcTime StampInstant(std::string_view stamp) { return TUtcTime{ParseSyncStamp(stamp).time_since_epoch()}; }

// The message member of a JSON object, or "".
std::string JsonMessage(const std::string& body) {
  // With exceptions switched off, a body that is not JSON (an HTML error page, say) yields a
  // discarded value, which fails the object test and ends as "".
  const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
  if (!json.is_object()) return {};
  const auto it = json.find("message");
  return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The download folder below the import's temporary folder, readable by the user only.
fs::path EnsureDownloadFolder(const TSyncMetadataServices& services) {
  if (!services.SyncTempFolder) throw std::runtime_error("The data package import is not installed.");
  const fs::path folder = fs::path(services.SyncTempFolder()) / "Kassora_Downloads";
  fs::create_directories(folder);
  // Tested before the permissions are set, because create_directories accepts a link to an
  // existing folder and fs::permissions would follow it and change the target.
  if (fs::is_symlink(folder)) throw std::runtime_error("The download folder is a link: " + folder.string());
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  return folder;
}

// The name, uuid plus "_" plus UTC stamp, has the form that FindLocalPackage and TakeChosenPackage
// take apart, so the copy can later serve as a package itself. A second copy with the same uuid
// and stamp replaces the first.
void CopyToUsbFolder(const TDownload& download, const std::string& package, const std::string& uuid,
                     std::optional<TUtcTime> syncTime) {
  const fs::path folder = fs::path(download.UsbPath) / "POS_Metadata";
  fs::create_directories(folder);
  const std::string name = uuid + "_" + StampText(syncTime.value_or(TUtcTime{})) + ".zip";
  fs::copy_file(package, folder / name, fs::copy_options::overwrite_existing);
}

// The USB drive when copying is on: true to go on (with or without the copy), false when the user
// cancelled because the drive is missing.
bool PrepareUsbCopy(const TSyncMetadataServices& services, TDownload& download) {
  download.UsbPath = ReadConfig("Hardware", "USBPath", "");
  if (!GetRegistryFlag("usb.enable") || download.UsbPath.empty()) return true;
  std::vector<std::string> drives = services.RemovableDrives ? services.RemovableDrives() : std::vector<std::string>();
  // Both sides lose their trailing slashes, so a configured "/media/usb/" matches a drive reported
  // as "/media/usb".
  const std::string wanted = WithoutTrailingSlash(download.UsbPath);
  for (const std::string& drive : drives)
    if (WithoutTrailingSlash(drive) == wanted) {
      download.CopyToUsb = true;
      return true;
    }
  const std::string usbName = ReadConfig("Hardware", "USBName", "");
  const std::string question = "USB Drive " + usbName + " (" + download.UsbPath +
                               ") is not found.\r\nNew data may not sync to USB drive\r\nDo you want to proceed?";
  // OK goes on with CopyToUsb still false, so the synchronisation runs without the copy.
  return PosMessageDlg(question, mtWarning, mbOK | mbCancel) == mrOk;
}

// The newest package of the local sync folder and the stamp of its name (uuid "_" stamp, in UTC).
void FindLocalPackage(TDownload& download) {
  const std::string folder = GetRegistryValue("sync.localPath");
  if (TrimText(folder).empty()) return;
  download.LocalPackage = GetNewestZipFile(folder);
  if (download.LocalPackage.empty()) return;
  // The stem "<uuid>_20240305070809" splits into two pieces and the second is the stamp. A name
  // without "_" leaves LocalStamp empty, and OfferLocalPackage then does not offer the file.
  const std::vector<std::string> pieces = SplitText(fs::path(download.LocalPackage).stem().string(), '_');
  if (pieces.size() < 2) return;
  if (pieces[1].size() < 14) {
    PosMessageDlg("Invalid time format", mtError, mbOK);
    return;
  }
  download.LocalStamp = StampInstant(pieces[1]);
}

std::string MetadataUrl(const TSyncMetadataSettings& settings, const std::string& pin, const std::string& hash,
                        const std::string& uuid) {
  // A PIN takes precedence and goes without uuid and hash, since it is used while the terminal is
  // still unpaired. Each value is percent-encoded so that a "&" or "=" inside it cannot split the
  // query.
  const std::string version = PercentEncode(GetAppVersion());
  if (!pin.empty()) return settings.Endpoint + "?pin=" + PercentEncode(pin) + "&version=" + version;
  return settings.Endpoint + "?uuid=" + PercentEncode(uuid) + "&hash=" + PercentEncode(hash) + "&version=" + version;
}

// A 200 answer whose body is in the temporary file: checks it and makes it the package.
std::string AcceptPackage(const TSyncMetadataServices& services, const TDownload& download,
                          const THttpResponse& response, std::string& uuid) {
  // The uuid is searched for anywhere in the Content-Disposition header, so quotes, a prefix or
  // ".zip" around it do not matter. Without one, the answer is refused before any pending value is
  // touched.
  static const std::regex UuidPattern("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}");
  const std::string disposition = response.Header("Content-Disposition");
  std::smatch match;
  if (!std::regex_search(disposition, match, UuidPattern)) throw EDownloadFailed("UUID Not found.");
  uuid = match.str();
  const std::string hash = response.Header("x-hash");
  const std::optional<TUtcTime> syncTime = ParseHttpDate(response.Header("x-synctime"));
  // A missing or unreadable date passes on the zero TDateTime, which stands for "no sync time".
  if (services.SetPendingSyncTime) services.SetPendingSyncTime(syncTime ? UtcToLocal(*syncTime) : TDateTime{});
  // A token is taken over only while none is stored; ResetSyncIdentity deletes the stored one, so
  // the next pairing accepts a new one.
  if (GetRegistryBytes("accessToken").empty() && services.SetPendingAccessToken)
    services.SetPendingAccessToken(response.Header("x-token"));
  // The package must be strictly newer than the database. With no stored time any dated package
  // passes; equal times are refused, and so is an answer without a date, because nothing orders
  // below an empty optional.
  if (!(download.StoredSyncTime < syncTime)) throw EDownloadFailed(std::string(ServerOlderText));

  const fs::path package = download.Folder / (uuid + ".zip");
  fs::remove(package);
  // Both names lie in the same folder, so this is a plain rename, and the temporary name is free
  // again for the next download.
  fs::rename(download.TempFile(), package);
  if (download.CopyToUsb) CopyToUsbFolder(download, package.string(), uuid, syncTime);
  StoreSyncIdentity(uuid, hash);
  return package.string();
}

// An answer outside 2xx: reported, and a 404 unpairs the terminal.
void ReportHttpError(const TSyncMetadataServices& services, const THttpResponse& response) {
  const std::string message = JsonMessage(response.Body);
  const auto show = [&](const std::string& text) {
    if (services.ShowSyncError) services.ShowSyncError("Download", text);
  };
  // After the reset no uuid is stored, so the next run of RunMetadataSync asks for a PIN or a file
  // again.
  if (response.Status == 404) {
    show("File not found on server.\r\nThe PIN may be invalid or expired. Please retry with a new PIN.");
    ResetSyncIdentity();
  } else {
    show("Server error " + std::to_string(response.Status) + ": " + message);
  }
}

// After a failed download: the local package when it is newer than the database and the user wants
// it; nothing otherwise. Throws "Import stopped by user." when the user declines.
TPackage OfferLocalPackage(const TSyncMetadataServices& services, const TDownload& download, const std::string& uuid,
                           const std::string& failure) {
  if (download.LocalPackage.empty()) {
    if (services.ShowSyncError) services.ShowSyncError("Download", failure);
    return {};
  }
  // Tested before asking, so the user is not offered data that is as old as the database or older.
  // Example: stored 10:00 and local 10:00 ends here, local 10:01 goes on to the question.
  if (download.LocalStamp && !(download.StoredSyncTime < download.LocalStamp)) {
    PosMessageDlg(std::string(UpToDateText), mtWarning, mbOK);
    return {};
  }
  if (!download.LocalStamp) return {};
  // The cause is recognised by its text, so AcceptPackage has to throw exactly ServerOlderText for
  // the first question to appear.
  const std::string question = failure == ServerOlderText
                                   ? "Server version is older than your current database. Sync with local backup instead?"
                                   : "Unable to connect to server. Do you want to sync locally?";
  if (PosMessageDlg(question, mtInformation, mbYes | mbNo) != mrYes) throw std::runtime_error("Import stopped by user.");
  // Replaces the time AcceptPackage may have set from the refused server package; otherwise the
  // import would store that one.
  if (services.SetPendingSyncTime) services.SetPendingSyncTime(UtcToLocal(*download.LocalStamp));
  if (download.CopyToUsb) CopyToUsbFolder(download, download.LocalPackage, uuid, download.LocalStamp);
  // False keeps RunMetadataSync from deleting the file in the local sync folder after the import.
  return {download.LocalPackage, false};
}

// Asks the service for the next package: by PIN when one is given, else by uuid and hash. The uuid
// becomes the one of the answer.
TPackage DownloadMetadata(const TSyncMetadataServices& services, const std::string& pin, const std::string& hash,
                          std::string& uuid) {
  TDownload download;
  download.Folder = EnsureDownloadFolder(services);
  // Clears what an interrupted earlier run may have left under the fixed temporary name.
  download.DeleteTempFile();
  if (!PrepareUsbCopy(services, download)) return {};
  FindLocalPackage(download);
  download.StoredSyncTime = ParseHttpDate(GetRegistryValue("syncTime"));

  std::string failure;
  // Whatever is thrown in this block, from a missing address to a refused package, counts as a
  // failed download and leads to the local package. Answers that arrive but carry no package
  // return from inside it and do not.
  try {
    const TSyncMetadataSettings settings = services.Settings ? services.Settings() : ReadSyncMetadataSettings();
    if (TrimText(settings.Endpoint).empty())
      throw EDownloadFailed("The address of the metadata service is not set (Metadata.Endpoint in the machine settings).");
    // For an address shorter than eight characters substr simply gives less text, so the
    // comparison fails without throwing.
    if (!SameTextAscii(std::string_view(settings.Endpoint).substr(0, 8), "https://"))
      throw EDownloadFailed("The address of the metadata service must start with https://.");
    THttpRequest request;
    request.Url = MetadataUrl(settings, TrimText(pin), hash, uuid);
    request.OutputFile = download.TempFile();
    request.Options = {.ConnectTimeoutMs = settings.ConnectTimeoutMs,
                       .TotalTimeoutMs = 0,
                       .LowSpeedLimit = 1,
                       .LowSpeedTimeSec = settings.ReadTimeoutSec,
                       .MaxResponseBytes = settings.MaxPackageBytes,
                       .FollowRedirects = false,
                       .UserAgent = UserAgent,
                       .CaFile = settings.CaFile};
    if (services.ShowBusy) services.ShowBusy("Downloading data from the server...");
    const THttpResponse response = HttpRequest(request);
    if (services.CloseBusy) services.CloseBusy();
    // The address and the answer's headers carry the PIN or the hash: only the outcome is logged.
    DeveloperLog(TLogCategory::Sync, response.Ok ? "metadata download: status " + std::to_string(response.Status)
                                                 : "metadata download failed: " + response.Error);
    if (!response.Ok) throw EDownloadFailed(response.Error);
    // Only a 200 can carry a package, and only this result is marked as downloaded, so that the
    // file is deleted at the end.
    if (response.Status == 200) return {AcceptPackage(services, download, response, uuid), true};
    download.DeleteTempFile();
    // HTTP gives a 204 no body and the client reads none, so a message the service might put there
    // never arrives: the fixed text stands for it.
    if (response.Status == 204) {
      PosMessageDlg(std::string(UpToDateText), mtInformation, mbOK);
      return {};
    }
    if (!response.Succeeded()) ReportHttpError(services, response);
    return {};
  } catch (const std::exception& e) {
    failure = e.what();
  }
  download.DeleteTempFile();
  // Called outside the try block, so its "Import stopped by user." travels up to RunMetadataSync
  // instead of being taken for another download failure.
  return OfferLocalPackage(services, download, uuid, failure);
}

// A package file chosen in the pairing dialog: uuid, optionally "_" and its stamp. The stamp is
// UTC like that of every package name (the USB copies this program writes are named so).
std::string TakeChosenPackage(const TSyncMetadataServices& services, const std::string& path) {
  const std::vector<std::string> pieces = SplitText(fs::path(path).stem().string(), '_');
  // The uuid in the name becomes the terminal's identity, so a renamed file is refused here. For
  // "<uuid>_20240305070809.zip" the second piece also gives the pending sync time; "<uuid>.zip"
  // leaves it unset.
  if (!IsGUIDText(pieces[0])) throw std::runtime_error("Filename does not contain UUID");
  if (pieces.size() > 1 && services.SetPendingSyncTime)
    services.SetPendingSyncTime(UtcToLocal(StampInstant(pieces[1])));
  return pieces[0];
}

}  // namespace

TSyncMetadataSettings ReadSyncMetadataSettings() {
  TSyncMetadataSettings settings;
  // Trimming makes a value of blanks equal to a missing one, which DownloadMetadata reports as an
  // address that is not set. The other settings keep the defaults of the struct.
  settings.Endpoint = TrimText(ReadMachineValue(MachineKeys::MetadataEndpoint).value_or(""));
  settings.CaFile = TrimText(ReadMachineValue(MachineKeys::MetadataCaFile).value_or(""));
  return settings;
}

// Returns true once the import callback has come back. A cancelled dialog, no package, a version
// mismatch or an exception gives false; exceptions are shown here and do not reach the caller.
bool RunMetadataSync(const TSyncMetadataServices& services) {
  bool result = false;
  TPackage package;
  try {
    // A run without a stamp of its own must not store the previous run's.
    if (services.SetPendingSyncTime) services.SetPendingSyncTime(TDateTime{});
    std::string uuid = TrimText(GetRegistryValue("POSGUID"));
    if (uuid.empty()) {
      const std::string answer = services.AskPinOrZip ? services.AskPinOrZip() : std::string();
      if (answer.empty()) return false;
      // PIN and file path arrive in the same string, and ".zip" in either case tells them apart.
      if (ContainsAscii(answer, ".zip")) {
        uuid = TakeChosenPackage(services, answer);
        package = {answer, false};
      } else {
        package = DownloadMetadata(services, answer, "", uuid);
      }
    } else {
      package = DownloadMetadata(services, "", GetRegistrySecretValue("POSHASH"), uuid);
    }
    // The version is checked before the identity is stored and the import starts, so a package for
    // another program version changes no tables.
    if (!package.Path.empty() && CheckPackageVersion(services, package.Path)) {
      if (!services.ImportPackage) throw std::runtime_error("The data package import is not installed.");
      // The empty hash leaves a stored POSHASH alone. For a file chosen by hand this is the step
      // that pairs the terminal.
      StoreSyncIdentity(uuid, "");
      services.ImportPackage(package.Path);
      result = true;
    }
  } catch (const std::exception& e) {
    if (services.ShowSyncError) services.ShowSyncError("Import", e.what());
    else PosMessageDlg(std::string("Error in Import:\r\n") + e.what(), mtError, mbOK);
  }
  // Placed after the handler so that a downloaded package is also removed when the version check
  // or the import fails. The early return above happens before a package exists.
  if (package.Downloaded) {
    std::error_code ec;
    fs::remove(package.Path, ec);
  }
  return result;
}

// A package names its program version through an entry "<version>.txt". One exact match is enough;
// otherwise the first entry that looks like a version is shown to the user as the required one.
bool CheckPackageVersion(const TSyncMetadataServices& services, const std::string& zipPath) {
  int error = 0;
  // zip_discard closes the archive without writing anything, and the smart pointer does so on each
  // way out, including an exception.
  const std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(zipPath.c_str(), ZIP_RDONLY, &error), zip_discard);
  if (!archive) {
    zip_error_t reason;
    zip_error_init_with_code(&reason, error);
    const std::string text = zip_error_strerror(&reason);
    zip_error_fini(&reason);
    throw std::runtime_error("Cannot read the data package " + zipPath + ": " + text);
  }
  const std::string version = GetAppVersion();
  std::string required;
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
    if (!name) continue;
    const std::string entry = name;
    if (entry == version + ".txt") return true;
    if (required.empty() && SplitText(entry, '.').size() == 5 && entry.size() > 4 &&
        SameTextAscii(std::string_view(entry).substr(entry.size() - 4), ".txt"))
      required = entry.substr(0, entry.size() - 4);
  }
  if (required.empty()) required = "Must same as Vendra Accounting";
  if (services.ShowSyncError)
    services.ShowSyncError("Download", "Software version mismatch or file missing.\r\nRequired Status: " + required +
                                           "\r\nYour current version: " + version + "\r\nPlease upgrade Kassora.");
  return false;
}

void StoreSyncIdentity(const std::string& uuid, const std::string& hash) {
  UpsertRegistryValue("POSGUID", uuid, rtText);
  // An empty hash means "not known", not "clear it"; the stored one stays.
  if (!hash.empty()) UpsertRegistrySecretValue("POSHASH", hash);
}

// The token goes together with uuid and hash because AcceptPackage takes a new one only when none
// is stored.
void ResetSyncIdentity() {
  GetConnection().ExecSQL("DELETE FROM POS_REGISTRY WHERE RNAME IN ('POSGUID', 'POSHASH', 'accessToken')");
}

// Reads the first 14 characters and ignores the rest: "20240131235900" gives 31 January 2024,
// 23:59:00. The result has no zone of its own; StampInstant is what treats it as UTC.
TDateTime ParseSyncStamp(std::string_view text) {
  if (text.size() < 14) throw EConvertError("Invalid time format");
  const auto number = [&](std::size_t from, std::size_t length) {
    const std::string_view piece = text.substr(from, length);
    unsigned value = 0;
    for (char c : piece) {
      // Checking each character also refuses signs and blanks, and with at most four digits the
      // value cannot overflow.
      if (c < '0' || c > '9') throw EConvertError("'" + std::string(piece) + "' is not a valid integer value");
      value = value * 10 + unsigned(c - '0');
    }
    return value;
  };
  const int year = int(number(0, 4));
  const unsigned month = number(4, 2), day = number(6, 2), hour = number(8, 2), minute = number(10, 2),
                 second = number(12, 2);
  const year_month_day date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
  // ok() knows month lengths and leap years, so 20230229 is refused and 20240229 accepted. A
  // second of 60 is refused as well.
  if (year < 1 || !date.ok() || hour > 23 || minute > 59 || second > 59)
    throw EConvertError("Invalid argument to date encode");
  return MakeDateTime(year, month, day, hour, minute, second);
}

// Works byte by byte, so UTF-8 text becomes one escape per byte: "é" gives "%C3%A9" and a space
// gives "%20".
std::string PercentEncode(std::string_view text) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    // Without the cast a byte above 127 could be negative where char is signed, and the shift
    // below would index outside Hex.
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      encoded += c;
    } else {
      encoded += '%';
      // High half first, then the low half: "/" is 0x2F, so 2 and 15 give "%2F".
      encoded += Hex[b >> 4];
      encoded += Hex[b & 15];
    }
  }
  return encoded;
}
