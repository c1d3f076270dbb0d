// The view of news story files.
#pragma once

#include <string>

#include "cabinet/types.h"

namespace fileclerk {

/// Writes the report or the export record of the news story file at path.
/// Returns 0, 103, 104 or 105.
int viewStoryFile(const std::string& path, WorkBuffer& buffer, OptionFlags options);

}  // namespace fileclerk
