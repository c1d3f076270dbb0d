// The view of forum thread files.
#pragma once

#include <string>

#include "cabinet/types.h"
#include "report/message_record.h"
#include "report/report_settings.h"

namespace fileclerk {

class OutputSink;

/// Writes the report or the map of the forum thread file at path to out.
/// Returns STATUS_OK,
/// STATUS_OPEN_ERROR, STATUS_HEADER_ERROR or STATUS_BODY_ERROR.
FileStatus viewThreadFile(OutputSink& out, const std::string& path, WorkBuffer& buffer,
                          const ReportSettings& settings);

/// Hands every distinct message of the forum thread file at path on to
/// sink, in file order (the first occurrence of an id wins), each text read
/// into buffer when the sink asks for texts. Returns STATUS_OK,
/// STATUS_OPEN_ERROR, STATUS_HEADER_ERROR or STATUS_BODY_ERROR; a text that
/// cannot be read ends the records there.
FileStatus readThreadRecords(const std::string& path, WorkBuffer& buffer,
                             const RecordSettings& settings, RecordSink& sink);

}  // namespace fileclerk
