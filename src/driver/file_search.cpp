// Directory search for the file arguments.
#include "driver/file_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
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

bool hasWildcard(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

// The names in one folder with the kind of entry that the listing reported,
// and for the patterns without wildcards an index of the names by their
// case-folded form, made on first use.
struct FolderListing {
  std::vector<std::string> names;
  std::vector<unsigned char> types;  // d_type of each name; DT_UNKNOWN when not told
  std::vector<std::pair<std::string, std::size_t>> byFoldedName;  // sorted
  bool indexed = false;

  // The names that a pattern can match: for a pattern without "*" and "?"
  // only those equal to it but for case, else all.
  std::vector<std::size_t> candidates(std::string_view pattern) {
    std::vector<std::size_t> found;
    if (hasWildcard(pattern)) {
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
  while (const dirent* entry = ::readdir(dir)) {
    listing.names.emplace_back(entry->d_name);
    listing.types.push_back(entry->d_type);
  }
  ::closedir(dir);
  return listing;
}

// One entry of a folder that the search hands on: a matching regular file,
// or a subfolder to walk.
struct Entry {
  std::string_view name;
  bool folder = false;
  std::uint64_t size = 0;
};

// Whether the entry is a folder of its own, not a symbolic link to one: only
// those are walked. "." and "..", and every name that begins with ".", stay
// hidden.
bool isWalkableFolder(const std::string& dirPart, const FolderListing& listing, std::size_t i) {
  const std::string& name = listing.names[i];
  if (name.empty() || name[0] == '.') return false;
  if (listing.types[i] == DT_DIR) return true;
  if (listing.types[i] != DT_UNKNOWN) return false;
  struct stat st {};
  return ::lstat((dirPart + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entries of a listing that the search goes through, in ascending byte
// order of their names: the regular files that match pattern and, when
// descend, the subfolders.
std::vector<Entry> folderEntries(const std::string& dirPart, FolderListing& listing,
                                 std::string_view pattern, bool descend) {
  std::vector<Entry> entries;
  for (std::size_t i : listing.candidates(pattern)) {
    const std::string& name = listing.names[i];
    if (!matchesPattern(pattern, name)) continue;
    struct stat st {};
    if (::stat((dirPart + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    entries.push_back({name, false, static_cast<std::uint64_t>(st.st_size)});
  }
  if (descend) {
    for (std::size_t i = 0; i < listing.names.size(); ++i) {
      if (isWalkableFolder(dirPart, listing, i)) entries.push_back({listing.names[i], true, 0});
    }
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

// The files of one folder (dirPart ends with "/", or is empty for the
// current folder) that match pattern, and with descend those of its
// subfolders, depth first. Kept as an explicit stack of folders: a deep tree
// costs memory, never the call stack.
void searchFolder(const std::string& dirPart, FolderListing& listing, std::string_view pattern,
                  bool descend, bool walked, std::vector<FoundFile>& out) {
  struct Level {
    std::string dirPart;
    FolderListing listing;  // kept for the names the entries point into
    std::vector<Entry> entries;
    std::size_t next = 0;
  };
  // Every folder is walked once: a folder mounted inside itself would
  // otherwise be walked without end.
  std::set<std::pair<dev_t, ino_t>> seen;
  struct stat top {};
  if (descend && ::stat(dirPart.empty() ? "." : dirPart.c_str(), &top) == 0)
    seen.emplace(top.st_dev, top.st_ino);

  std::vector<Level> stack;
  std::vector<Entry> topEntries = folderEntries(dirPart, listing, pattern, descend);
  std::size_t topNext = 0;
  for (;;) {
    const std::string& currentDir = stack.empty() ? dirPart : stack.back().dirPart;
    std::vector<Entry>& entries = stack.empty() ? topEntries : stack.back().entries;
    std::size_t& next = stack.empty() ? topNext : stack.back().next;
    if (next == entries.size()) {
      if (stack.empty()) return;
      stack.pop_back();
      continue;
    }
    const Entry entry = entries[next++];
    std::string path = currentDir;
    path += entry.name;
    if (!entry.folder) {
      out.push_back({std::move(path), entry.size, walked || !stack.empty(), dirPart.size()});
      continue;
    }
    path += '/';
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !seen.emplace(st.st_dev, st.st_ino).second) continue;
    Level level{std::move(path), {}, {}, 0};
    level.listing = listFolder(level.dirPart);
    level.entries = folderEntries(level.dirPart, level.listing, pattern, true);
    stack.push_back(std::move(level));
  }
}

// The argument itself names a folder (a symbolic link to one included): no
// wildcard in its last component, and the path is a folder.
bool namesFolder(const std::string& argument) {
  if (argument.empty()) return false;
  if (hasWildcard(fileNamePart(argument))) return false;
  struct stat st {};
  return ::stat(argument.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string withoutTrailingSlashes(const std::string& path) {
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  return path.substr(0, end);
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

std::string_view FoundFile::statusName() const {
  if (!walked) return fileNamePart(path);
  return std::string_view(path).substr(std::min(walkedFrom, path.size()));
}

std::string_view fileNamePart(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::vector<ArgumentFiles> findFiles(const std::vector<std::string>& arguments, bool recursive) {
  // The directory part of each pattern, and how many patterns still need the
  // listing of each directory part.
  std::vector<std::string> dirParts;
  std::vector<bool> folders;
  dirParts.reserve(arguments.size());
  std::unordered_map<std::string, std::size_t> usesLeft;
  for (const std::string& argument : arguments) {
    const bool folder = namesFolder(argument);
    folders.push_back(folder);
    if (folder) {
      // A named folder is searched as "folder/*".
      dirParts.push_back(argument.back() == '/' ? argument : argument + "/");
    } else {
      const std::size_t slash = argument.rfind('/');
      dirParts.push_back(slash == std::string::npos ? std::string() : argument.substr(0, slash + 1));
    }
    if (!folder || recursive) ++usesLeft[dirParts.back()];
  }

  // A shell expands "folder/*" into one argument per file; listing the
  // folder again for each of them made a run quadratic in the number of
  // files. A listing is kept only while later patterns still need it.
  std::unordered_map<std::string, FolderListing> listings;
  std::vector<ArgumentFiles> results(arguments.size());
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& dirPart = dirParts[i];
    if (folders[i] && !recursive) {
      results[i].folder = withoutTrailingSlashes(arguments[i]);
      continue;
    }
    const std::string_view last =
        folders[i] ? std::string_view("*") : std::string_view(arguments[i]).substr(dirPart.size());
    auto listing = listings.find(dirPart);
    if (!last.empty()) {
      if (listing == listings.end()) listing = listings.emplace(dirPart, listFolder(dirPart)).first;
      const bool descend = recursive && (folders[i] || hasWildcard(last));
      searchFolder(dirPart, listing->second, last, descend, folders[i], results[i].files);
    }
    if (--usesLeft[dirPart] == 0 && listing != listings.end()) listings.erase(listing);
  }
  return results;
}

std::vector<std::vector<std::string>> findAllMatchingFiles(const std::vector<std::string>& patterns) {
  std::vector<std::vector<std::string>> paths;
  paths.reserve(patterns.size());
  for (ArgumentFiles& found : findFiles(patterns, false)) {
    std::vector<std::string>& these = paths.emplace_back();
    for (FoundFile& file : found.files) these.push_back(std::move(file.path));
  }
  return paths;
}

std::vector<std::string> findMatchingFiles(const std::string& pattern) {
  return std::move(findAllMatchingFiles({pattern}).front());
}

}  // namespace fileclerk
