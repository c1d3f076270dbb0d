// One run over the file arguments: the output file, the search for the files,
// the choice of each file's view and the status line of each file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cabinet/types.h"
#include "driver/run_result.h"
#include "driver/settings.h"
#include "driver/work_buffers.h"
#include "report/message_record.h"
#include "report/output.h"
#include "report/report_settings.h"

namespace fileclerk {

/// Writes "<margin><name padded to 12> - <message>" to err, the standard
/// error of the run, for a status other than STATUS_OK, after what out holds.
/// name is what the line names: the part of the path after its last "/"
/// (fileNamePart), or for a file that a folder walk found its statusName.
void reportFileStatus(OutputSink& out, OutputSink& err, int status, std::string_view name);

/// The message of a failed run, or nullptr.
const char* runResultMessage(RunResult result);

/// Hands the file at path to the view of type (as detectFileType gave it)
/// for its report to out and returns its status.
FileStatus reportFile(OutputSink& out, FileType type, const std::string& path, WorkBuffers& buffers,
                      const ReportSettings& settings);

/// Hands the file at path to the view of type (as detectFileType gave it),
/// which hands its messages on to sink, between the sink's beginFile and
/// endFile; returns its status. A file of no known kind gets no messages.
FileStatus recordFile(FileType type, const std::string& path, WorkBuffers& buffers,
                      bool translate, RecordSink& sink);

/// Carries out one run, writing to out (standard output; the /O: file takes
/// its place) and err (standard error), which get the run's layout. Returns
/// RUN_OK, RUN_OUTPUT_ERROR (the output file or the database cannot be
/// opened), RUN_OUTPUT_IS_INPUT, RUN_NO_FILENAME or RUN_WRITE_ERROR (the
/// output could not be written).
RunResult processFiles(const RunSettings& settings, WorkBuffers& buffers, OutputSink& out,
                       OutputSink& err);

/// The program: parses the arguments (without the program name), runs, and
/// returns the exit status.
int runProgram(const std::vector<std::string>& args);

}  // namespace fileclerk
