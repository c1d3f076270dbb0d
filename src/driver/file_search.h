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

/// The part of a path after its last "/".
std::string_view fileNamePart(std::string_view path);

}  // namespace fileclerk
