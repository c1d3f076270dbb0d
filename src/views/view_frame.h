// Pieces that the report of every kind of file shares: the file and type
// lines under the opening rule, and the dump of the common header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cabinet/common.h"
#include "cabinet/input_stream.h"
#include "cabinet/types.h"
#include "report/message_record.h"
#include "report/message_text.h"
#include "report/output.h"
#include "report/report_lines.h"
#include "report/report_settings.h"

namespace fileclerk {

/// A blank line, "File       : '<path>'" and "Type       : <typeText>".
void printFileLines(const std::string& path, std::string_view typeText);

/// The first block of every full header dump: a blank line, the title
/// (which ends in "info:"), then File Header, the two dates, Presentation
/// Size, the 'Not read' bit and the four strings.
void printCommonHeaderBlock(const CommonHeader& header, std::string_view title);

/// "<label>%08lX = %lu": a 32-bit id as eight upper-case hexadecimal digits
/// and as a decimal, behind the margin.
void printHexAndDecimal(std::string_view label, std::uint32_t value);

/// "Section Name       = <name>, ID = <id>": the name whole, not cut to the
/// line length.
void printSectionLine(std::string_view sectionName, std::uint8_t sectionId);

/// The report of a file of one message (a story, an article, a forum
/// message): the rule and file lines, the short or full header that
/// printShort or printFull writes, and the text that load() reads into
/// buffer. Without the text the body is not even read, so a damaged body
/// costs nothing then. Closes in; returns the status of the text.
template <typename PrintShort, typename PrintFull, typename Load>
FileStatus printSingleMessageReport(const std::string& path, std::string_view typeText,
                                    const ReportSettings& settings, InputStream& in,
                                    WorkBuffer& buffer, PrintShort printShort,
                                    PrintFull printFull, Load load) {
  printRule();
  printFileLines(path, typeText);
  if (settings.header == HeaderLevel::Full)
    printFull();
  else if (settings.header == HeaderLevel::Short)
    printShort();
  FileStatus result = STATUS_OK;
  if (settings.text) {
    result = load();
    if (result == STATUS_OK) printMessageBody(buffer, true, settings.wrap);
  }
  in.close();
  g_out.raw('\n');
  printRule();
  return result;
}

/// Hands the one message of a single-message file on to sink: when the
/// sink asks for texts, load() reads the text into buffer, which becomes the
/// record's text in its export form; a text that cannot be read gives no
/// record and its status. Closes in.
template <typename Load>
FileStatus handOnSingleMessage(MessageRecord& record, const RecordSettings& settings,
                               InputStream& in, WorkBuffer& buffer, RecordSink& sink, Load load) {
  record.position = 1;
  if (settings.demand != TextDemand::None) {
    const FileStatus status = load();
    if (status != STATUS_OK) {
      in.close();
      return status;
    }
    prepareExportText(buffer, true);
    record.texts.assign(1, std::string_view(buffer));
    record.textsRead = true;
  }
  in.close();
  sink.addMessage(record);
  return STATUS_OK;
}

}  // namespace fileclerk
