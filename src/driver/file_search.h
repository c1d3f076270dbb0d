// Finding the files that a file argument names: "*" and "?" in the last
// component, matched without regard to the case of ASCII letters, and with
// --recursive the subfolders of a named folder or of a wildcard's folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fileclerk {

/// Whether name matches the wildcard pattern: "*" any run of characters,
/// "?" exactly one, every other character itself (ASCII letters in either
/// case). A name that begins with "." matches only a pattern that does.
bool matchesPattern(std::string_view pattern, std::string_view name);

/// A file that the search found, as the list hands it out: its path is
/// put together from its folder and its name when it is asked for.
struct FoundFile {
  std::string path;        ///< the directory part as typed, then the names as stored
  std::uint64_t size = 0;  ///< its length when it was found
  /// Found by walking a folder rather than named by the argument itself (or
  /// matched by its wildcard in the argument's own folder).
  bool walked = false;
  /// With walked: where in path the folder that the argument named ends, so
  /// that the status line can name the file from there ("b/F00005.MSG").
  std::size_t walkedFrom = 0;

  /// The name of its status line: for a file found by the walk, its path
  /// from the folder the argument named, so that two files of one name in
  /// two subfolders can be told apart; else the part after its last "/".
  std::string_view statusName() const;

  /// Not a file: a folder of the search that cannot be read (no permission,
  /// a read error). It gets a status line of its own, so that no folder is
  /// passed over without a word.
  bool unreadable = false;
};

class FoundFiles;

/// Some of the files of the list, in order, each handed out as a FoundFile.
class FoundRange {
 public:
  class iterator {
   public:
    using value_type = FoundFile;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const FoundFiles* list, std::size_t at) : list_(list), at_(at) {}
    FoundFile operator*() const;
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const iterator& other) const { return at_ == other.at_; }

   private:
    const FoundFiles* list_ = nullptr;
    std::size_t at_ = 0;
  };

  FoundRange(const FoundFiles& list, std::size_t first, std::size_t last)
      : list_(&list), first_(first), last_(last) {}
  std::size_t size() const { return last_ - first_; }
  bool empty() const { return first_ == last_; }
  FoundFile operator[](std::size_t i) const;
  iterator begin() const { return {list_, first_}; }
  iterator end() const { return {list_, last_}; }
  /// Where the range begins in the whole list.
  std::size_t first() const { return first_; }

 private:
  const FoundFiles* list_;
  std::size_t first_;
  std::size_t last_;
};

/// What one file argument found.
struct ArgumentFiles {
  FoundRange files;
  /// The argument names a folder and no recursive search was asked for: the
  /// argument without trailing "/", for its status line. Empty otherwise.
  std::string_view folder;
};

/// The files that the arguments found, in the order of the arguments and,
/// within each, of the search. Kept compact, since a run over a large
/// folder holds it from the start to the end: the names of all files in one
/// buffer, each file a fixed record of its folder, its size and its kind,
/// and each folder once, as its name and the folder above it.
class FoundFiles {
 public:
  /// The number of arguments.
  std::size_t size() const { return argumentEnds_.size(); }
  /// What argument i found.
  ArgumentFiles operator[](std::size_t i) const;
  /// Every file of every argument.
  FoundRange all() const { return {*this, 0, files_.size()}; }
  /// File i of all().
  FoundFile file(std::size_t i) const;
  /// The path of file i of all(), into path (replacing what it held).
  void pathOf(std::size_t i, std::string& path) const;
  /// Takes file i of all() out of the list.
  void remove(std::size_t i);

  // Filling the list, one argument after the other.
  /// A folder whose files are named as dirPart, then their names: dirPart
  /// is empty or ends with "/". Returns its number.
  std::uint32_t addTop(std::string_view dirPart);
  /// The subfolder name of folder parent.
  std::uint32_t addFolder(std::uint32_t parent, std::string_view name);
  /// A file of folder.
  void addFile(std::uint32_t folder, std::string_view name, std::uint64_t size, bool walked,
               bool unreadable = false);
  /// Closes the files of the argument; folder as for ArgumentFiles.
  void endArgument(std::string_view folder);

 private:
  static constexpr std::uint32_t kNoFolder = 0xFFFFFFFFu;
  static constexpr std::uint8_t kWalked = 1;
  static constexpr std::uint8_t kUnreadable = 2;
  struct File {
    std::uint64_t size;
    std::uint64_t nameEnd;  // its name ends here in names_, and begins where the one before ends
    std::uint32_t folder;
    std::uint8_t flags;
  };
  struct Folder {
    std::uint64_t nameAt;  // in folderNames_
    std::uint32_t nameLength;
    std::uint32_t parent;  // kNoFolder for a top folder, whose name is its path
  };
  std::string_view nameOf(std::size_t i) const;
  std::uint32_t topOf(std::uint32_t folder) const;

  std::vector<File> files_;
  std::string names_;
  std::vector<Folder> folders_;
  std::string folderNames_;
  // For each argument: where its files end in files_, and where its folder
  // name ends in argumentFolders_.
  std::vector<std::size_t> argumentEnds_;
  std::vector<std::size_t> argumentFolderEnds_;
  std::string argumentFolders_;
};

/// The files of every argument, in the order of the arguments. A pattern
/// gives the regular files (a symbolic link counts as what it points to)
/// that its last component matches, in ascending byte order of their names.
/// With recursive, an argument that names a folder gives every file of the
/// folder and of its subfolders, and a pattern with a wildcard is matched in
/// the subfolders of its folder as well: depth first, each folder's entries
/// in ascending byte order of their names, folders whose names begin with
/// "." left out, and symbolic links to folders not followed. Each folder of
/// the arguments is read once for all the arguments that name it. The
/// folders are opened relative to the folder above them, so a tree deeper
/// than the system's limit on the length of a path is walked to its end; a
/// folder that cannot be read is given as an unreadable entry in its place.
FoundFiles findFiles(const std::vector<std::string>& arguments, bool recursive);

/// The paths that pattern names, without a recursive search.
std::vector<std::string> findMatchingFiles(const std::string& pattern);

/// The paths that each pattern names, as findMatchingFiles gives them.
std::vector<std::vector<std::string>> findAllMatchingFiles(const std::vector<std::string>& patterns);

/// The part of a path after its last separator (on Windows "\" as well as
/// "/"), and after a drive or a network share that begins it.
std::string_view fileNamePart(std::string_view path);

}  // namespace fileclerk
