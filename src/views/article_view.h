// The view of display article files.
#pragma once

#include <string>

#include "cabinet/types.h"

namespace fileclerk {

/// Writes the report or the export record of the display article file at path.
/// Returns 0, 103, 104 or 105.
int viewArticleFile(const std::string& path, WorkBuffer& buffer, OptionFlags options);

}  // namespace fileclerk
