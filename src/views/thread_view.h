// The view of forum thread files.
#pragma once

#include <string>

#include "cabinet/types.h"

namespace fileclerk {

/// Writes the report, the map or the export records of the forum thread
/// file at path. Returns 0, 103, 104 or 105.
int viewThreadFile(const std::string& path, WorkBuffer& buffer1, WorkBuffer& buffer2,
                   OptionFlags options);

}  // namespace fileclerk
