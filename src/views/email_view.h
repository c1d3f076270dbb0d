// The view of e-mail message files.
#pragma once

#include <string>

#include "cabinet/types.h"

namespace fileclerk {

/// Writes the report or the export records of the e-mail file at path.
/// Returns 0, 103, 104 or 105.
int viewEmailFile(const std::string& path, WorkBuffer& buffer1, WorkBuffer& buffer2,
                  WorkBuffer& buffer3, OptionFlags options);

}  // namespace fileclerk
