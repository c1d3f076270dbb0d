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

/// A file that the search found.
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

/// What one file argument found.
struct ArgumentFiles {
  std::vector<FoundFile> files;
  /// The argument names a folder and no recursive search was asked for: the
  /// argument without trailing "/", for its status line. Empty otherwise.
  std::string folder;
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
std::vector<ArgumentFiles> findFiles(const std::vector<std::string>& arguments, bool recursive);

/// The paths that pattern names, without a recursive search.
std::vector<std::string> findMatchingFiles(const std::string& pattern);

/// The paths that each pattern names, as findMatchingFiles gives them.
std::vector<std::vector<std::string>> findAllMatchingFiles(const std::vector<std::string>& patterns);

/// The part of a path after its last separator (on Windows "\" as well as
/// "/"), and after a drive or a network share that begins it.
std::string_view fileNamePart(std::string_view path);

}  // namespace fileclerk
