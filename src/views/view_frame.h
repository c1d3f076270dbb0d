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
void printFileLines(OutputSink& out, const std::string& path, std::string_view typeText);

/// The first block of every full header dump: a blank line, the title
/// (which ends in "info:"), then File Header, the two dates, Presentation
/// Size, the 'Not read' bit and the four strings.
void printCommonHeaderBlock(OutputSink& out, const CommonHeader& header, std::string_view title);

/// "<label>%08lX = %lu": a 32-bit id as eight upper-case hexadecimal digits
/// and as a decimal, behind the margin.
void printHexAndDecimal(OutputSink& out, std::string_view label, std::uint32_t value);

/// "Section Name       = <name>, ID = <id>": the name whole, not cut to the
/// line length.
void printSectionLine(OutputSink& out, std::string_view sectionName, std::uint8_t sectionId);

/// The report of a file of one message (a story, an article, a forum
/// message): the rule and file lines, the short or full header that
/// printShort or printFull writes, and the text that load() reads into
/// buffer. Without the text the body is not even read, so a damaged body
/// costs nothing then. Closes in; returns the status of the text.
template <typename PrintShort, typename PrintFull, typename Load>
FileStatus printSingleMessageReport(OutputSink& out, const std::string& path,
                                    std::string_view typeText, const ReportSettings& settings,
                                    InputStream& in, WorkBuffer& buffer, PrintShort printShort,
                                    PrintFull printFull, Load load) {
  printRule(out);
  printFileLines(out, path, typeText);
  if (settings.header == HeaderLevel::Full)
    printFull();
  else if (settings.header == HeaderLevel::Short)
    printShort();
  FileStatus result = STATUS_OK;
  if (settings.text) {
    result = load();
    if (result == STATUS_OK) printMessageBody(out, buffer, true, settings.wrap);
  }
  in.close();
  out.raw('\n');
  printRule(out);
  return result;
}

/// With findings: notes the bytes from the stream's position to the end of
/// the file, which follow a single-message file's text, unless the text of
/// length bytes was refused unread (a stream that stands inside the text).
void noteAfterText(Findings* findings, InputStream& in, std::uint64_t length);

/// Reading the headers of a file with findings: notes a cut when read() failed
/// with the file ending inside the record, named record, that began where the
/// stream stood. Returns what read() returned.
template <typename Read>
bool readNoting(Findings* findings, InputStream& in, const char* record, Read read) {
  const std::uint64_t start = in.position();
  if (read()) return true;
  if (findings != nullptr) noteCut(*findings, in, start, record);
  return false;
}

/// Hands the one message of a single-message file on to sink: when the
/// sink asks for texts, load() reads the text into buffer, which becomes the
/// record's text in its export form; a text that cannot be read gives no
/// record and its status. With findings and no texts asked for, load() still
/// reads the text for what it shows, and the record and status are as
/// without. Closes in.
template <typename Load>
FileStatus handOnSingleMessage(MessageRecord& record, const RecordSettings& settings,
                               InputStream& in, WorkBuffer& buffer, RecordSink& sink, Load load) {
  record.position = 1;
  if (settings.demand == TextDemand::None && settings.findings != nullptr) {
    static_cast<void>(load());
  } else if (settings.demand != TextDemand::None) {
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
