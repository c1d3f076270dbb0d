// The view of e-mail message files.
#pragma once

#include <string>

#include "cabinet/types.h"
#include "report/message_record.h"
#include "report/report_settings.h"

namespace fileclerk {

class OutputSink;

/// Writes the report of the e-mail file at path to out.
/// Returns STATUS_OK, STATUS_OPEN_ERROR, STATUS_HEADER_ERROR or
/// STATUS_BODY_ERROR.
FileStatus viewEmailFile(OutputSink& out, const std::string& path, WorkBuffer& buffer,
                         const ReportSettings& settings);

/// Hands the e-mail at path on to sink as one message with every recipient
/// and item, and the texts the sink asks for (read through buffer, gathered
/// in texts). Returns STATUS_OK, STATUS_OPEN_ERROR, STATUS_HEADER_ERROR or
/// STATUS_BODY_ERROR; a text that cannot be read gives no record.
FileStatus readEmailRecords(const std::string& path, WorkBuffer& buffer, WorkBuffer& texts,
                            const RecordSettings& settings, RecordSink& sink);

}  // namespace fileclerk
