// Paths longer than the system takes in one call. A folder tree may be
// deeper than that limit (PATH_MAX); its files are still opened, one folder
// at a time, each relative to the one above it.
#pragma once

#include <sys/stat.h>

#include <string>

namespace fileclerk {

/// ::open(path, flags) (never with O_CREAT); when the path is too long for
/// one call, each of its folders is opened relative to the one before it.
/// -1 with errno set when it cannot be opened.
int openLongPath(const std::string& path, int flags);

/// ::stat (follow) or ::lstat of path, with the same way around a path that
/// is too long. 0, or -1 with errno set.
int statLongPath(const std::string& path, struct stat& st, bool follow);

}  // namespace fileclerk
