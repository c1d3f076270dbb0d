// Paths and times of input files.
#include "export/file_facts.h"

#include <array>
#include <ctime>

#include "platform/paths.h"
#include "platform/platform.h"

namespace fileclerk {

namespace {

// Finds the real location, size and last change time of an input file. fileFacts asks
// canonicalPath for the location first, whether or not the file exists, and adds size and times
// only when statPath reports a regular file; otherwise those fields keep their defaults.
std::optional<std::string> resolved(const std::string& path) { return platform::resolvedPath(path); }

std::optional<std::string> utcTime(std::time_t seconds) {
  std::tm parts{};
  if (!platform::utcParts(seconds, parts)) return std::nullopt;
  std::array<char, 32> buf{};
  if (std::strftime(buf.data(), buf.size(), "%Y-%m-%d %H:%M:%S", &parts) == 0) return std::nullopt;
  return std::string(buf.data());
}

}  // namespace

std::string canonicalPath(const std::string& path) {
  if (auto real = resolved(path)) return *real;
  // The folder resolved, and the name (which is not there) after it.
  const std::string_view name = pathNamePart(path);
  const std::string_view dir = pathDirectoryPart(path);
  const std::size_t root = pathRootLength(path);
  // The separator that ends dir is dropped, except where dir is the root itself: "docs/a.txt"
  // gives "docs", "/a.txt" gives "/", and a bare "a.txt" gives ".", the current folder.
  const std::string folder = dir.empty()        ? std::string(".")
                             : dir.size() == root ? std::string(dir)
                                                  : std::string(dir.substr(0, dir.size() - 1));
  std::string joined;
  if (auto real = resolved(folder)) {
    joined = std::move(*real);
    // A resolved root already ends in a separator, so a second one is not added.
    if (!isPathSeparator(joined.back())) joined.push_back(preferredSeparator());
    joined.append(name);
    return joined;
  }
  if (root > 0) return path;
  joined = platform::currentFolder();
  joined.push_back(preferredSeparator());
  joined.append(path);
  return joined;
}

FileFacts fileFacts(const std::string& path) {
  FileFacts facts;
  facts.canonicalPath = canonicalPath(path);
  platform::FileInfo info;
  if (platform::statPath(path, info) && info.regular()) {
    facts.exists = true;
    facts.size = info.size;
    facts.modifiedNs = info.modifiedNs();
    facts.modified = utcTime(static_cast<std::time_t>(info.modifiedSeconds));
  }
  return facts;
}

}  // namespace fileclerk
