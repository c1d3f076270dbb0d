// Directory search for the file arguments.
#include "driver/file_search.h"

#include <cerrno>

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>

#include "platform/paths.h"
#include "platform/platform.h"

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
  std::vector<platform::Kind> types;  // the kind of each name; Unknown when not told
  std::vector<std::pair<std::string, std::size_t>> byFoldedName;  // sorted
  bool indexed = false;
  bool readable = true;  // false when the folder could not be read
  int error = 0;         // then, why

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

using platform::Folder;
using platform::Kind;

// Reads the names of the open folder into listing, entry by entry; false,
// with errno, when it cannot be read to its end. The folder stays open.
bool readNames(const Folder& folder, FolderListing& listing) {
  platform::FolderReader reader(folder);
  platform::FolderEntry entry;
  while (reader.next(entry)) {
    listing.names.push_back(std::move(entry.name));
    listing.types.push_back(entry.kind);
  }
  errno = reader.error();
  return reader.error() == 0;
}

// The names in the folder that dirPart names; none when it cannot be read,
// and then errno says why.
FolderListing listFolder(const std::string& dirPart) {
  FolderListing listing;
  const Folder folder = Folder::open(dirPart);
  listing.readable = folder.isOpen() && readNames(folder, listing);
  if (!listing.readable) listing.error = errno;
  return listing;
}

// Whether a folder that cannot be read is worth a word: it is there, but it
// cannot be opened or read (not merely gone since it was seen).
bool isThereButUnreadable(int error) { return error != ENOENT && error != ENOTDIR; }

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
bool isWalkableFolder(const Folder& dir, const FolderListing& listing, std::size_t i) {
  const std::string& name = listing.names[i];
  if (name.empty() || name[0] == '.') return false;
  if (listing.types[i] == Kind::Folder) return true;
  if (listing.types[i] != Kind::Unknown) return false;
  platform::FileInfo info;
  return dir.statEntry(name, info, false) && info.folder();
}

// The entries of a listing that the search goes through, in ascending byte
// order of their names: the regular files that match pattern and, when
// descend, the subfolders. Each is looked at relative to the folder's
// handle dir. A name that is there but cannot be looked at (a loop of
// links, no permission to pass) is handed on too, so that it gets its status
// line; a name that is gone passes.
std::vector<Entry> folderEntries(const Folder& dir, FolderListing& listing, std::string_view pattern,
                                 bool descend) {
  std::vector<Entry> entries;
  for (std::size_t i : listing.candidates(pattern)) {
    const std::string& name = listing.names[i];
    if (!matchesPattern(pattern, name)) continue;
    platform::FileInfo info;
    if (!dir.statEntry(name, info, true)) {
      // A folder among them is walked as one (or is no file).
      if (isThereButUnreadable(errno) && listing.types[i] != Kind::Folder)
        entries.push_back({name, false, 0});
      continue;
    }
    if (!info.regular()) continue;
    entries.push_back({name, false, info.size});
  }
  if (descend) {
    for (std::size_t i = 0; i < listing.names.size(); ++i) {
      if (isWalkableFolder(dir, listing, i)) entries.push_back({listing.names[i], true, 0});
    }
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

// The most folders of one walk that are held open at a time; the others
// are opened again from the folder below them when the walk comes back.
constexpr std::size_t kOpenLevels = 64;

// The files of one folder (dirPart ends with "/", or is empty for the
// current folder) that match pattern, and with descend those of its
// subfolders, depth first. Kept as an explicit stack of folders: a deep tree
// costs memory, never the call stack. Every subfolder is opened relative to
// the folder above it, so the length of a path is no limit.
void searchFolder(const std::string& dirPart, FolderListing& listing, std::string_view pattern,
                  bool descend, bool walked, std::vector<FoundFile>& out) {
  struct Level {
    std::string dirPart;
    std::string name;  // its name in the folder above it
    Folder folder;     // closed when it is far below the top of the stack
    platform::FileId id;
    FolderListing listing;  // kept for the names the entries point into
    std::vector<Entry> entries;
    std::size_t next = 0;
  };
  const Folder top = Folder::open(dirPart);
  if (!top.isOpen()) return;
  // Every folder is walked once: a folder mounted inside itself would
  // otherwise be walked without end.
  std::set<platform::FileId> seen;
  platform::FileInfo topInfo;
  if (descend && top.info(topInfo)) seen.insert(topInfo.id);

  std::vector<Level> stack;
  // The folder of level k of the stack (the top folder for k of -1),
  // opened again when it was closed: through ".." of the level above it
  // when that is still the folder it was, else name by name from the
  // nearest open level below. Null when it cannot be opened.
  const auto folderAt = [&](std::size_t depth) -> const Folder* {
    if (depth == 0) return &top;
    Level& level = stack[depth - 1];
    if (level.folder.isOpen()) return &level.folder;
    if (depth < stack.size() && stack[depth].folder.isOpen()) {
      Folder up = stack[depth].folder.parent();
      platform::FileInfo info;
      if (up.isOpen() && up.info(info) && info.id == level.id) {
        level.folder = std::move(up);
        return &level.folder;
      }
    }
    std::size_t open = depth - 1;
    while (open > 0 && !stack[open - 1].folder.isOpen()) --open;
    for (std::size_t k = open; k < depth; ++k) {
      const Folder& parent = k == 0 ? top : stack[k - 1].folder;
      stack[k].folder = parent.child(stack[k].name);
      if (k > open) stack[k - 1].folder.close();  // opened on the way only
      if (!stack[k].folder.isOpen()) return nullptr;
    }
    return &level.folder;
  };

  std::vector<Entry> topEntries = folderEntries(top, listing, pattern, descend);
  std::size_t topNext = 0;
  for (;;) {
    const std::string& currentDir = stack.empty() ? dirPart : stack.back().dirPart;
    std::vector<Entry>& entries = stack.empty() ? topEntries : stack.back().entries;
    std::size_t& next = stack.empty() ? topNext : stack.back().next;
    if (next == entries.size()) {
      if (stack.empty()) return;
      // The folder below gets its descriptor back before this one goes.
      if (stack.size() > 1) folderAt(stack.size() - 1);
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
    const Folder* parent = folderAt(stack.size());
    Level level;
    level.name = std::string(entry.name);
    if (parent != nullptr) level.folder = parent->child(level.name);
    platform::FileInfo info;
    if (!level.folder.isOpen() || !level.folder.info(info)) {
      // Gone since the listing, or it cannot be opened: only the second is
      // worth its line.
      if (isThereButUnreadable(errno)) out.push_back({std::move(path), 0, true, dirPart.size(), true});
      continue;
    }
    if (!seen.insert(info.id).second) continue;
    if (!readNames(level.folder, level.listing)) {
      out.push_back({std::move(path), 0, true, dirPart.size(), true});
      continue;
    }
    path += '/';
    level.dirPart = std::move(path);
    level.id = info.id;
    level.entries = folderEntries(level.folder, level.listing, pattern, true);
    stack.push_back(std::move(level));
    if (stack.size() > kOpenLevels) stack[stack.size() - 1 - kOpenLevels].folder.close();
  }
}

// The argument's folder cannot be read. A name without wildcards may still
// be opened as it is; for a wildcard, or when the folder itself is named,
// the folder gets its status line (unless it is not there at all).
void searchUnreadable(const std::string& dirPart, int error, std::string_view last, bool folder,
                      std::vector<FoundFile>& out) {
  if (!folder && !hasWildcard(last)) {
    const std::string path = dirPart + std::string(last);
    platform::FileInfo info;
    if (platform::statPath(path, info, true)) {
      if (info.regular()) out.push_back({path, info.size});
    } else if (isThereButUnreadable(errno)) {
      out.push_back({path, 0});
    }
    return;
  }
  if (!isThereButUnreadable(error)) return;
  std::string name = withoutTrailingSeparators(dirPart);
  if (name.empty()) name = ".";
  out.push_back({std::move(name), 0, folder, 0, true});
}

// The argument itself names a folder (a symbolic link to one included): no
// wildcard in its last component, and the path is a folder.
bool namesFolder(const std::string& argument) {
  if (argument.empty()) return false;
  if (hasWildcard(fileNamePart(argument))) return false;
  platform::FileInfo info;
  return platform::statPath(argument, info, true) && info.folder();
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

std::string_view fileNamePart(std::string_view path) { return pathNamePart(path); }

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
      // A named folder is searched as "folder/*" (a drive alone, "C:", as
      // it is: "C:/" would be the drive's root, not its current folder).
      const bool ends = isPathSeparator(argument.back()) || pathRootLength(argument) == argument.size();
      dirParts.push_back(ends ? argument : argument + "/");
    } else {
      dirParts.push_back(std::string(pathDirectoryPart(argument)));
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
      results[i].folder = withoutTrailingSeparators(arguments[i]);
      continue;
    }
    const std::string_view last =
        folders[i] ? std::string_view("*") : std::string_view(arguments[i]).substr(dirPart.size());
    auto listing = listings.find(dirPart);
    if (!last.empty()) {
      if (listing == listings.end()) listing = listings.emplace(dirPart, listFolder(dirPart)).first;
      const bool descend = recursive && (folders[i] || hasWildcard(last));
      if (listing->second.readable)
        searchFolder(dirPart, listing->second, last, descend, folders[i], results[i].files);
      else
        searchUnreadable(dirPart, listing->second.error, last, folders[i], results[i].files);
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
