// Directory search for the file arguments.
#include "driver/file_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace fileclerk {

namespace {

char foldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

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
  std::size_t slash = pattern.rfind('/');
  std::string dirPart = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
  std::string_view last = std::string_view(pattern).substr(dirPart.size());
  std::vector<std::string> names;
  if (last.empty()) return names;

  DIR* dir = ::opendir(dirPart.empty() ? "." : dirPart.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name(entry->d_name);
    if (!matchesPattern(last, name)) continue;
    std::string path = dirPart + std::string(name);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.emplace_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  for (std::string& name : names) name.insert(0, dirPart);
  return names;
}

}  // namespace fileclerk
