// Directory search for the file arguments.
#include "driver/file_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace fileclerk {

namespace {

char foldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string foldedCopy(std::string_view s) {
  std::string folded(s);
  for (char& c : folded) c = foldCase(c);
  return folded;
}

// The names in one folder, and for the patterns without wildcards an index
// of the names by their case-folded form, made on first use.
struct FolderListing {
  std::vector<std::string> names;
  std::vector<std::pair<std::string, std::size_t>> byFoldedName;  // sorted
  bool indexed = false;

  // The names that a pattern can match: for a pattern without "*" and "?"
  // only those equal to it but for case, else all.
  std::vector<std::size_t> candidates(std::string_view pattern) {
    std::vector<std::size_t> found;
    if (pattern.find_first_of("*?") != std::string_view::npos) {
      found.reserve(names.size());
      for (std::size_t i = 0; i < names.size(); ++i) found.push_back(i);
      return found;
    }
    if (!indexed) {
      byFoldedName.reserve(names.size());
      for (std::size_t i = 0; i < names.size(); ++i) byFoldedName.emplace_back(foldedCopy(names[i]), i);
      std::sort(byFoldedName.begin(), byFoldedName.end());
      indexed = true;
    }
    const std::string key = foldedCopy(pattern);
    auto at = std::lower_bound(byFoldedName.begin(), byFoldedName.end(), key,
                               [](const auto& entry, const std::string& k) { return entry.first < k; });
    for (; at != byFoldedName.end() && at->first == key; ++at) found.push_back(at->second);
    return found;
  }
};

// The names in the folder that dirPart names (the current folder when it is
// empty); none when it cannot be read.
FolderListing listFolder(const std::string& dirPart) {
  FolderListing listing;
  DIR* dir = ::opendir(dirPart.empty() ? "." : dirPart.c_str());
  if (dir == nullptr) return listing;
  while (const dirent* entry = ::readdir(dir)) listing.names.emplace_back(entry->d_name);
  ::closedir(dir);
  return listing;
}

// The regular files in the listing that match pattern, sorted by name, each
// with dirPart before it.
std::vector<std::string> matchingFiles(const std::string& dirPart, FolderListing& listing,
                                       std::string_view pattern) {
  std::vector<std::string> found;
  for (std::size_t i : listing.candidates(pattern)) {
    const std::string& name = listing.names[i];
    if (!matchesPattern(pattern, name)) continue;
    const std::string path = dirPart + name;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    found.push_back(name);
  }
  std::sort(found.begin(), found.end());
  for (std::string& name : found) name.insert(0, dirPart);
  return found;
}

}  // namespace

bool matchesPattern(std::string_view pattern, std::string_view name) {
  if (!name.empty() && name[0] == '.' && (pattern.empty() || pattern[0] != '.')) return false;
  // Greedy matching with one backtrack point: the position after the last
  // "*" seen. Worst case is the product of the lengths, never exponential.
  std::size_t p = 0, n = 0;
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = ++p;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || foldCase(pattern[p]) == foldCase(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string_view fileNamePart(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> findMatchingFiles(const std::string& pattern) {
  return std::move(findAllMatchingFiles({pattern}).front());
}

std::vector<std::vector<std::string>> findAllMatchingFiles(const std::vector<std::string>& patterns) {
  // The directory part of each pattern, and how many patterns still need the
  // listing of each directory part.
  std::vector<std::string> dirParts;
  dirParts.reserve(patterns.size());
  std::unordered_map<std::string, std::size_t> usesLeft;
  for (const std::string& pattern : patterns) {
    const std::size_t slash = pattern.rfind('/');
    dirParts.push_back(slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1));
    ++usesLeft[dirParts.back()];
  }

  // A shell expands "folder/*" into one argument per file; listing the
  // folder again for each of them made a run quadratic in the number of
  // files. A listing is kept only while later patterns still need it.
  std::unordered_map<std::string, FolderListing> listings;
  std::vector<std::vector<std::string>> results(patterns.size());
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    const std::string& dirPart = dirParts[i];
    const std::string_view last = std::string_view(patterns[i]).substr(dirPart.size());
    auto listing = listings.find(dirPart);
    if (!last.empty()) {
      if (listing == listings.end()) listing = listings.emplace(dirPart, listFolder(dirPart)).first;
      results[i] = matchingFiles(dirPart, listing->second, last);
    }
    if (--usesLeft[dirPart] == 0 && listing != listings.end()) listings.erase(listing);
  }
  return results;
}

}  // namespace fileclerk
