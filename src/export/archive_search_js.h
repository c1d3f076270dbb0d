// The script of the HTML archive's search page (search.js):
// src/export/archive_search.js, built into the program when it is compiled.
#pragma once

#include <string_view>

namespace fileclerk {

/// The bytes of archive_search.js.
std::string_view archiveSearchScript();

}  // namespace fileclerk
