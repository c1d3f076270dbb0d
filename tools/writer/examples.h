// The sample files of examples/, one or more of each kind.
#pragma once

#include <string>

namespace fileclerk::writer {

/// Writes every sample file into dir. False when a file cannot be written.
bool writeExamples(const std::string& dir);

}  // namespace fileclerk::writer
