// Finding the files that a file argument names: "*" and "?" in the last
// component, matched without regard to the case of ASCII letters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fileclerk {

/// Whether name matches the wildcard pattern: "*" any run of characters,
/// "?" exactly one, every other character itself (ASCII letters in either
/// case). A name that begins with "." matches only a pattern that does.
bool matchesPattern(std::string_view pattern, std::string_view name);

/// The regular files (a symbolic link counts as what it points to) that
/// pattern names, in ascending byte order of their names. Each found path is
/// the directory part of the pattern as typed, then the name as stored.
std::vector<std::string> findMatchingFiles(const std::string& pattern);

/// The matches of every pattern, in the order of the patterns, each as
/// findMatchingFiles gives it. Each folder is read once for all the patterns
/// that name it, and its listing is let go after the last of them.
std::vector<std::vector<std::string>> findAllMatchingFiles(const std::vector<std::string>& patterns);

/// The part of a path after its last "/".
std::string_view fileNamePart(std::string_view path);

}  // namespace fileclerk
