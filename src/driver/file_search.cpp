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

bool hasWildcard(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

// The names in one folder with the kind of entry that the listing
// reported, packed into one buffer as they are read: each entry is its kind
// (Unknown when the listing did not say), its name and a NUL, found
// through the offset of its name. Sorted once, in place, by the bytes of the
// names; for the patterns without wildcards an index of the names by their
// case-folded form is made on first use.
class FolderListing {
 public:
  void add(std::string_view name, platform::Kind type) {
    bytes_.push_back(static_cast<char>(type));
    at_.push_back(bytes_.size());
    bytes_.append(name);
    bytes_.push_back('\0');
  }

  // Puts the entries in ascending byte order of their names.
  void sort() {
    std::sort(at_.begin(), at_.end(),
              [this](std::size_t a, std::size_t b) { return nameAt(a) < nameAt(b); });
  }

  std::size_t size() const { return at_.size(); }
  std::string_view name(std::size_t i) const { return nameAt(at_[i]); }
  const char* cName(std::size_t i) const { return bytes_.data() + at_[i]; }
  platform::Kind type(std::size_t i) const {
    return static_cast<platform::Kind>(static_cast<unsigned char>(bytes_[at_[i] - 1]));
  }

  // The entries that a pattern can match, in the order of the listing: for
  // a pattern without "*" and "?" only those equal to it but for case, as
  // [first, last) of matchOf; else all of them.
  std::pair<std::size_t, std::size_t> candidates(std::string_view pattern) {
    if (hasWildcard(pattern)) return {0, size()};
    if (!indexed_) {
      byFolded_.resize(size());
      for (std::size_t i = 0; i < byFolded_.size(); ++i) byFolded_[i] = i;
      std::stable_sort(byFolded_.begin(), byFolded_.end(), [this](std::size_t a, std::size_t b) {
        return foldedLess(name(a), name(b));
      });
      indexed_ = true;
    }
    const auto low = std::partition_point(byFolded_.begin(), byFolded_.end(),
                                          [&](std::size_t i) { return foldedLess(name(i), pattern); });
    const auto high = std::partition_point(low, byFolded_.end(),
                                           [&](std::size_t i) { return !foldedLess(pattern, name(i)); });
    return {static_cast<std::size_t>(low - byFolded_.begin()),
            static_cast<std::size_t>(high - byFolded_.begin())};
  }
  // Entry k of the candidates of a pattern.
  std::size_t candidate(std::string_view pattern, std::size_t k) const {
    return hasWildcard(pattern) ? k : byFolded_[k];
  }

  bool readable = true;  // false when the folder could not be read
  int error = 0;         // then, why

 private:
  std::string_view nameAt(std::size_t at) const {
    return std::string_view(bytes_.data() + at);
  }
  static bool foldedLess(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
      const auto x = static_cast<unsigned char>(foldCase(a[i]));
      const auto y = static_cast<unsigned char>(foldCase(b[i]));
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  }

  std::string bytes_;
  std::vector<std::size_t> at_;
  std::vector<std::size_t> byFolded_;  // positions in at_, by folded name
  bool indexed_ = false;
};

using platform::Folder;
using platform::Kind;

// Reads the names of the open folder into listing, entry by entry, and
// sorts them; false, with errno, when it cannot be read to its end. The
// folder stays open.
bool readNames(const Folder& folder, FolderListing& listing) {
  platform::FolderReader reader(folder);
  platform::FolderEntry entry;
  while (reader.next(entry)) listing.add(entry.name, entry.kind);
  errno = reader.error();
  if (reader.error() != 0) return false;
  listing.sort();
  return true;
}

// The names in the open folder (that a directory part names); none when it
// cannot be read, and then errno says why.
FolderListing listFolder(const Folder& folder) {
  FolderListing listing;
  listing.readable = folder.isOpen() && readNames(folder, listing);
  if (!listing.readable) listing.error = errno;
  return listing;
}

// Whether a folder that cannot be read is worth a word: it is there, but it
// cannot be opened or read (not merely gone since it was seen).
bool isThereButUnreadable(int error) { return error != ENOENT && error != ENOTDIR; }

// Whether entry i of the listing is a folder of its own, not a symbolic
// link to one: only those are walked. "." and "..", and every name that
// begins with ".", stay hidden.
bool isWalkableFolder(const Folder& dir, const FolderListing& listing, std::size_t i) {
  const std::string_view name = listing.name(i);
  if (name.empty() || name[0] == '.') return false;
  if (listing.type(i) == Kind::Folder) return true;
  if (listing.type(i) != Kind::Unknown) return false;
  platform::FileInfo info;
  return dir.statEntry(std::string(name), info, false) && info.folder();
}

// Hands on entry i of the listing, as a file of folder when it is a regular
// file that pattern matches, looked at relative to the open folder dir. A name that is there but cannot be looked at (a loop of links, no
// permission to pass) is handed on too, so that it gets its status line; a
// name that is gone passes.
void addIfMatching(const Folder& dir, const FolderListing& listing, std::size_t i,
                   std::string_view pattern, std::uint32_t folder, bool walked, FoundFiles& out) {
  if (!matchesPattern(pattern, listing.name(i))) return;
  platform::FileInfo info;
  if (!dir.statEntry(std::string(listing.name(i)), info, true)) {
    // A folder among them is walked as one (or is no file).
    if (isThereButUnreadable(errno) && listing.type(i) != Kind::Folder)
      out.addFile(folder, listing.name(i), 0, walked);
    return;
  }
  if (info.regular()) out.addFile(folder, listing.name(i), info.size, walked);
}

// What the look at an argument's path found: whether it names a folder (a
// symbolic link to one included), and whether it names a regular file, of
// what size. A shell's expansion names every file by its own name, and the
// search takes this look for the one of the folder's entries that bears the
// name as it is typed rather than looking at that entry again.
struct NamedPath {
  bool folder = false;
  bool regular = false;
  std::uint64_t size = 0;
};

// Looks at the argument's path when its last component has no wildcard.
NamedPath lookAtArgument(const std::string& argument) {
  NamedPath named;
  if (argument.empty()) return named;
  if (hasWildcard(fileNamePart(argument))) return named;
  platform::FileInfo info;
  if (!platform::statPath(argument, info, true)) return named;
  named.folder = info.folder();
  named.regular = info.regular();
  named.size = info.size;
  return named;
}

// The most folders of one walk that are held open at a time; the others
// are opened again from the folder below them when the walk comes back.
constexpr std::size_t kOpenLevels = 64;

// The files of one folder (top, which the listing lists) that match
// pattern, and with descend those of its subfolders, depth first, each
// folder's entries in ascending byte order of their names: the regular
// files that match pattern and the subfolders. Each folder's listing is
// walked as it was read, and only the folders from the top to the one being
// walked are held. Kept as an explicit stack of folders: a deep tree costs
// memory, never the call stack. Every subfolder is opened relative to the
// folder above it, so the length of a path is no limit.
void searchFolder(const Folder& top, std::uint32_t topFolder, FolderListing& listing,
                  std::string_view pattern, bool descend, bool walked, const NamedPath& named,
                  FoundFiles& out) {
  struct Level {
    std::string name;  // its name in the folder above it
    Folder handle;     // closed when it is far below the top of the stack
    platform::FileId id;
    std::uint32_t folder = 0;  // its number in out
    FolderListing listing;
    std::size_t next = 0;  // the entry of the listing to look at next
  };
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
    if (level.handle.isOpen()) return &level.handle;
    if (depth < stack.size() && stack[depth].handle.isOpen()) {
      Folder up = stack[depth].handle.parent();
      platform::FileInfo info;
      if (up.isOpen() && up.info(info) && info.id == level.id) {
        level.handle = std::move(up);
        return &level.handle;
      }
    }
    std::size_t open = depth - 1;
    while (open > 0 && !stack[open - 1].handle.isOpen()) --open;
    for (std::size_t k = open; k < depth; ++k) {
      const Folder& parent = k == 0 ? top : stack[k - 1].handle;
      stack[k].handle = parent.child(stack[k].name);
      if (k > open) stack[k - 1].handle.close();  // opened on the way only
      if (!stack[k].handle.isOpen()) return nullptr;
    }
    return &level.handle;
  };

  if (!descend) {
    // Only the files of the top folder: for a name without wildcards, the
    // few that equal it but for case.
    // The entry of the name as typed is the regular file that the look at
    // the argument found, when it found one.
    const auto [first, last] = listing.candidates(pattern);
    for (std::size_t k = first; k < last; ++k) {
      const std::size_t i = listing.candidate(pattern, k);
      if (named.regular && listing.name(i) == pattern)
        out.addFile(topFolder, pattern, named.size, walked);
      else
        addIfMatching(top, listing, i, pattern, topFolder, walked, out);
    }
    return;
  }
  std::size_t topNext = 0;
  for (;;) {
    const FolderListing& entries = stack.empty() ? listing : stack.back().listing;
    std::size_t& next = stack.empty() ? topNext : stack.back().next;
    const std::uint32_t folder = stack.empty() ? topFolder : stack.back().folder;
    if (next == entries.size()) {
      if (stack.empty()) return;
      // The folder below gets its descriptor back before this one goes.
      if (stack.size() > 1) folderAt(stack.size() - 1);
      stack.pop_back();
      continue;
    }
    const std::size_t i = next++;
    const Folder* dir = folderAt(stack.size());
    // The folder is still open unless a deeper walk closed it. One that
    // cannot be opened again leaves its entries unread: each that could be
    // a file of the search or a folder to walk gets its status line.
    if (dir == nullptr) {
      if (entries.type(i) == Kind::Folder || matchesPattern(pattern, entries.name(i)))
        out.addFile(folder, entries.name(i), 0, true, true);
      continue;
    }
    addIfMatching(*dir, entries, i, pattern, folder, walked || !stack.empty(), out);
    if (!isWalkableFolder(*dir, entries, i)) continue;
    Level level;
    level.name = std::string(entries.name(i));
    level.handle = dir->child(level.name);
    platform::FileInfo info;
    if (!level.handle.isOpen() || !level.handle.info(info)) {
      // Gone since the listing, or it cannot be opened: only the second is
      // worth its line.
      if (isThereButUnreadable(errno)) out.addFile(folder, level.name, 0, true, true);
      continue;
    }
    if (!seen.insert(info.id).second) continue;
    if (!readNames(level.handle, level.listing)) {
      out.addFile(folder, level.name, 0, true, true);
      continue;
    }
    level.id = info.id;
    level.folder = out.addFolder(folder, level.name);
    stack.push_back(std::move(level));
    if (stack.size() > kOpenLevels) stack[stack.size() - 1 - kOpenLevels].handle.close();
  }
}

// The argument's folder cannot be read. A name without wildcards may still
// be opened as it is; for a wildcard, or when the folder itself is named,
// the folder gets its status line (unless it is not there at all).
void searchUnreadable(const std::string& dirPart, std::uint32_t topFolder, int error,
                      std::string_view last, bool folder, FoundFiles& out) {
  if (!folder && !hasWildcard(last)) {
    const std::string path = dirPart + std::string(last);
    platform::FileInfo info;
    if (platform::statPath(path, info, true)) {
      if (info.regular()) out.addFile(topFolder, last, info.size, false);
    } else if (isThereButUnreadable(errno)) {
      out.addFile(topFolder, last, 0, false);
    }
    return;
  }
  if (!isThereButUnreadable(error)) return;
  std::string name = withoutTrailingSeparators(dirPart);
  if (name.empty()) name = ".";
  // Named from the start of its path.
  out.addFile(out.addTop(""), name, 0, folder, true);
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

FoundFile FoundRange::iterator::operator*() const { return list_->file(at_); }

FoundFile FoundRange::operator[](std::size_t i) const { return list_->file(first_ + i); }

ArgumentFiles FoundFiles::operator[](std::size_t i) const {
  const std::size_t first = i == 0 ? 0 : argumentEnds_[i - 1];
  const std::size_t folderAt = i == 0 ? 0 : argumentFolderEnds_[i - 1];
  return {FoundRange(*this, first, argumentEnds_[i]),
          std::string_view(argumentFolders_).substr(folderAt, argumentFolderEnds_[i] - folderAt)};
}

std::string_view FoundFiles::nameOf(std::size_t i) const {
  const std::size_t at = i == 0 ? 0 : static_cast<std::size_t>(files_[i - 1].nameEnd);
  return std::string_view(names_).substr(at, static_cast<std::size_t>(files_[i].nameEnd) - at);
}

std::uint32_t FoundFiles::topOf(std::uint32_t folder) const {
  while (folders_[folder].parent != kNoFolder) folder = folders_[folder].parent;
  return folder;
}

void FoundFiles::pathOf(std::size_t i, std::string& path) const {
  // Put together from the end: the name, then each folder above it up to
  // the top one. Walked up twice, once for the length: no recursion and no
  // list of the folders, whatever the depth of the tree.
  const std::string_view name = nameOf(i);
  std::size_t length = name.size();
  for (std::uint32_t f = files_[i].folder; f != kNoFolder; f = folders_[f].parent)
    length += folders_[f].nameLength + (folders_[f].parent != kNoFolder ? 1 : 0);
  path.resize(length);
  std::size_t at = length - name.size();
  name.copy(path.data() + at, name.size());
  for (std::uint32_t f = files_[i].folder; f != kNoFolder; f = folders_[f].parent) {
    const Folder& folder = folders_[f];
    if (folder.parent != kNoFolder) path[--at] = '/';
    at -= folder.nameLength;
    folderNames_.copy(path.data() + at, folder.nameLength, static_cast<std::size_t>(folder.nameAt));
  }
}

FoundFile FoundFiles::file(std::size_t i) const {
  FoundFile found;
  pathOf(i, found.path);
  const File& f = files_[i];
  found.size = f.size;
  found.walked = (f.flags & kWalked) != 0;
  found.unreadable = (f.flags & kUnreadable) != 0;
  if (found.walked) found.walkedFrom = folders_[topOf(f.folder)].nameLength;
  return found;
}

void FoundFiles::remove(std::size_t i) {
  const std::size_t at = i == 0 ? 0 : static_cast<std::size_t>(files_[i - 1].nameEnd);
  const std::uint64_t length = files_[i].nameEnd - at;
  names_.erase(at, static_cast<std::size_t>(length));
  files_.erase(files_.begin() + static_cast<std::ptrdiff_t>(i));
  for (std::size_t k = i; k < files_.size(); ++k) files_[k].nameEnd -= length;
  for (std::size_t& end : argumentEnds_) {
    if (end > i) --end;
  }
}

std::uint32_t FoundFiles::addTop(std::string_view dirPart) {
  folders_.push_back({folderNames_.size(), static_cast<std::uint32_t>(dirPart.size()), kNoFolder});
  folderNames_ += dirPart;
  return static_cast<std::uint32_t>(folders_.size() - 1);
}

std::uint32_t FoundFiles::addFolder(std::uint32_t parent, std::string_view name) {
  folders_.push_back({folderNames_.size(), static_cast<std::uint32_t>(name.size()), parent});
  folderNames_ += name;
  return static_cast<std::uint32_t>(folders_.size() - 1);
}

void FoundFiles::addFile(std::uint32_t folder, std::string_view name, std::uint64_t size,
                         bool walked, bool unreadable) {
  names_ += name;
  files_.push_back({size, names_.size(), folder,
                    static_cast<std::uint8_t>((walked ? kWalked : 0) | (unreadable ? kUnreadable : 0))});
}

void FoundFiles::endArgument(std::string_view folder) {
  argumentEnds_.push_back(files_.size());
  argumentFolders_ += folder;
  argumentFolderEnds_.push_back(argumentFolders_.size());
}

namespace {

// The directory part of an argument: for a named folder the folder with "/"
// behind it (it is searched as "folder/*"; a drive alone, "C:", as it is:
// "C:/" would be the drive's root, not its current folder), else up to its
// last separator ("" for a bare name).
std::string dirPartOf(const std::string& argument, bool folder) {
  if (folder) {
    const bool ends = isPathSeparator(argument.back()) || pathRootLength(argument) == argument.size();
    return ends ? argument : argument + "/";
  }
  return std::string(pathDirectoryPart(argument));
}

}  // namespace

FoundFiles findFiles(const std::vector<std::string>& arguments, bool recursive) {
  // How many patterns still need the listing of each directory part.
  std::vector<NamedPath> named;
  named.reserve(arguments.size());
  std::unordered_map<std::string, std::size_t> usesLeft;
  for (const std::string& argument : arguments) {
    named.push_back(lookAtArgument(argument));
    const bool folder = named.back().folder;
    if (!folder || recursive) ++usesLeft[dirPartOf(argument, folder)];
  }

  // A shell expands "folder/*" into one argument per file; listing the
  // folder again for each of them made a run quadratic in the number of
  // files. A listing is kept only while later patterns still need it.
  std::unordered_map<std::string, FolderListing> listings;
  // Each directory part is one top folder of the list, however many
  // arguments name it.
  std::unordered_map<std::string, std::uint32_t> tops;
  // The folder of the last directory part, held open for the arguments
  // after it in the same folder: a shell's expansion names thousands of
  // files of one folder, and opening it again for each was half the system
  // calls of the search.
  std::string openDirPart;
  Folder openTop;
  const auto topFolderOf = [&](const std::string& dirPart) -> const Folder& {
    if (!openTop.isOpen() || openDirPart != dirPart) {
      // errno says why when it cannot be opened: nothing after the open.
      openDirPart = dirPart;
      openTop = Folder();
      openTop = Folder::open(dirPart);
    }
    return openTop;
  };
  FoundFiles results;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const bool folder = named[i].folder;
    if (folder && !recursive) {
      results.endArgument(withoutTrailingSeparators(arguments[i]));
      continue;
    }
    const std::string dirPart = dirPartOf(arguments[i], folder);
    const std::string_view last =
        folder ? std::string_view("*") : std::string_view(arguments[i]).substr(dirPart.size());
    auto listing = listings.find(dirPart);
    if (!last.empty()) {
      auto top = tops.find(dirPart);
      if (top == tops.end()) top = tops.emplace(dirPart, results.addTop(dirPart)).first;
      if (listing == listings.end())
        listing = listings.emplace(dirPart, listFolder(topFolderOf(dirPart))).first;
      const bool descend = recursive && (folder || hasWildcard(last));
      if (listing->second.readable)
        searchFolder(topFolderOf(dirPart), top->second, listing->second, last, descend, folder,
                     named[i], results);
      else
        searchUnreadable(dirPart, top->second, listing->second.error, last, folder, results);
    }
    if (--usesLeft[dirPart] == 0 && listing != listings.end()) listings.erase(listing);
    results.endArgument({});
  }
  return results;
}

std::vector<std::vector<std::string>> findAllMatchingFiles(const std::vector<std::string>& patterns) {
  std::vector<std::vector<std::string>> paths;
  paths.reserve(patterns.size());
  const FoundFiles found = findFiles(patterns, false);
  for (std::size_t i = 0; i < found.size(); ++i) {
    std::vector<std::string>& these = paths.emplace_back();
    for (FoundFile file : found[i].files) these.push_back(std::move(file.path));
  }
  return paths;
}

std::vector<std::string> findMatchingFiles(const std::string& pattern) {
  return std::move(findAllMatchingFiles({pattern}).front());
}

}  // namespace fileclerk
