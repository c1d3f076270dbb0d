// One run over the file arguments: the output file, the search for the files,
// the choice of each file's view and the status line of each file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cabinet/types.h"
#include "driver/work_buffers.h"

namespace fileclerk {

/// The message of a FileStatus ("OK.", "Error: File not found", ...).
const char* fileStatusMessage(int status);

/// Writes "<margin><name padded to 12> - <message>" to standard error for a
/// status other than 0; name is the part of path after its last "/".
void reportFileStatus(int status, const std::string& path);

/// The message of a failed run, or nullptr.
const char* runResultMessage(RunResult result);

/// Hands the file at path to the view of its type and returns its status.
int processFile(const std::string& path, WorkBuffers& buffers, OptionFlags options);

/// Carries out one run. Returns RUN_OK, RUN_OUTPUT_ERROR (the output file
/// cannot be opened, or is one of the input files), RUN_NO_FILENAME or
/// RUN_WRITE_ERROR (the output could not be written).
/// With databaseName (and OPT_SQLITE) every file goes into that SQLite
/// database in place of the report; the output file is not used.
RunResult processFiles(OptionFlags options, int margin, int lineLength,
                       const std::optional<std::string>& outputName,
                       const std::vector<std::string>& files, WorkBuffers& buffers,
                       const std::optional<std::string>& databaseName = std::nullopt);

/// The program: parses the arguments (without the program name), runs, and
/// returns the exit status.
int runProgram(const std::vector<std::string>& args);

}  // namespace fileclerk
