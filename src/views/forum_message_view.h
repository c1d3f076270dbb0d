// The view of forum message files.
#pragma once

#include <string>

#include "cabinet/types.h"
#include "report/message_record.h"
#include "report/report_settings.h"

namespace fileclerk {

class OutputSink;

/// Writes the report of the forum message file at path to out.
/// Returns STATUS_OK, STATUS_OPEN_ERROR, STATUS_HEADER_ERROR or
/// STATUS_BODY_ERROR.
FileStatus viewForumMessageFile(OutputSink& out, const std::string& path, WorkBuffer& buffer,
                                const ReportSettings& settings);

/// Hands the one message of the forum message file at path on to sink, its
/// text read into buffer when the sink asks for it. Returns STATUS_OK,
/// STATUS_OPEN_ERROR, STATUS_HEADER_ERROR or STATUS_BODY_ERROR; a text that
/// cannot be read gives no record.
FileStatus readForumMessageRecords(const std::string& path, WorkBuffer& buffer,
                                   const RecordSettings& settings, RecordSink& sink);

}  // namespace fileclerk
