#pragma once

#include <filesystem>
#include <string>

// The file an HTTP answer streams into: bytes go to a temporary file beside the target, which
// replaces the target only on Commit. Destroyed uncommitted, it leaves nothing behind. Each
// function returns the empty text on success, else the reason.
class THttpOutputFile {
public:
  explicit THttpOutputFile(std::filesystem::path target) : FTarget(std::move(target)) {}
  ~THttpOutputFile() { Discard(); }
  THttpOutputFile(const THttpOutputFile&) = delete;
  THttpOutputFile& operator=(const THttpOutputFile&) = delete;

  bool IsOpen() const { return FFd >= 0; }
  std::string Open();
  std::string Write(const char* data, std::size_t size);
  // Flushes the bytes to disk and renames the temporary file over the target, keeping a replaced
  // file's permissions (a new file is readable by its owner only).
  std::string Commit();
  void Discard();

private:
  std::string Failure(int error) const;

  std::filesystem::path FTarget;
  std::string FTempName;
  int FFd = -1;
};
