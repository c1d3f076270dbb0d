// The view of forum message files.
#pragma once

#include <string>

#include "cabinet/types.h"

namespace fileclerk {

/// Writes the report or the export record of the forum message file at path.
/// Returns 0, 103, 104 or 105.
int viewForumMessageFile(const std::string& path, WorkBuffer& buffer, OptionFlags options);

}  // namespace fileclerk
