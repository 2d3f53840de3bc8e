/*
 * Checks a resource name by its text alone, segment by segment between slashes, so "a/../b" is
 * refused while "a..b/c" passes.
 */
#include "WebPaths.h"

#include <algorithm>

bool IsPlainResourceName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
      name.find('\0') != std::string::npos)
    return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}
