// The CSV export (/DB): fourteen quoted, comma-separated fields per record,
// written to the output sink of the run. The header line, the quoting of the
// fields and the preparation of the body for its quoted field all live here.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "export/export.h"
#include "report/message_record.h"

namespace fileclerk {

class OutputSink;

/// The first line of every CSV export.
inline constexpr std::string_view kCsvHeaderLine =
    "\"File\",\"Type\",\"Forum\",\"Section\",\"Message ID\",\"Parent ID\",\"Subject\","
    "\"To\",\"To ID\",\"From\",\"From ID\",\"Creation Date\",\"Creation Time\","
    "\"Message Body\"\n";

/// The body of a record: tabs expanded to blanks by column (every eighth)
/// and every double quote doubled, so that the text can stand inside a quoted
/// field. Replaces body with the prepared text.
void prepareCsvBody(std::string_view text, std::string& body);

/// The body of a record as prepareCsvBody makes it: text itself when it holds
/// no quote and no tab, else the prepared text, built in scratch.
std::string_view csvBody(std::string_view text, std::string& scratch);

/// Writes to out one quoted text field of cabinet text and the comma behind
/// it: quotes doubled, at most 255 characters, never ending in half a doubled
/// quote.
void writeCsvField(OutputSink& out, std::string_view text);

/// Writes one record per message to the output it is given: an e-mail gives
/// one record per recipient (primary, then copy, then blind copy), its first
/// item's text in the first record only; every other message one record.
/// Only a thread's messages fill the two id columns.
class CsvSink final : public Export {
 public:
  /// Writes into output, which outlives the sink. isoDates: "Creation Date"
  /// as YYYY-MM-DD (four-digit year) in place of MM/DD/YY.
  CsvSink(RunOutput& output, bool isoDates)
      : output_(output), out_(output.sink), isoDates_(isoDates) {}

  /// Writes the header line, unless the output is a file appended to that
  /// holds something already: there the header line would be read as a
  /// record.
  Refusal open() override;
  /// The output export writes out what the records left in the output.
  ExportEnd finish() override { return {}; }

  TextDemand textDemand() const override { return TextDemand::First; }
  void beginFile(const FileRecord& file) override { path_ = file.path; }
  bool addMessage(const MessageRecord& message) override;
  void endFile(const FileRecord&, FileStatus) override { path_ = {}; }
  /// Another CSV export into into: the records of a file are all the CSV
  /// keeps.
  std::unique_ptr<RecordSink> fileRenderer(RunOutput& into) const override {
    return std::make_unique<CsvSink>(into, isoDates_);
  }

 private:
  void writeRecord(const MessageRecord& message, std::string_view toName, std::string_view toId,
                   std::string_view body);

  RunOutput& output_;
  OutputSink& out_;
  bool isoDates_;
  std::string_view path_;
  std::string body_;
};

}  // namespace fileclerk
