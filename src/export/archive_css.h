// The stylesheet of the HTML archive (style.css): src/export/archive.css,
// built into the program when it is compiled.
#pragma once

#include <string_view>

namespace fileclerk {

/// The bytes of archive.css.
std::string_view archiveStylesheet();

}  // namespace fileclerk
