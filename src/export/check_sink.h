// The check of a run's files (/CHECK, --check): one line per file on the
// output, saying whether the file is whole, with what its reading noticed.
#pragma once

#include <cstdint>
#include <string_view>

#include "report/message_record.h"

namespace fileclerk {

class OutputSink;

/// Writes "<path>: ok", "<path>: damaged: <finding>; <finding>", "<path>: not
/// a filing-cabinet file", or "<path>: <status message>" for a file that
/// cannot be opened, whose headers cannot be read without damage being seen,
/// or that a read error keeps from being read to its end, to the output it is
/// given at the end of each file. The texts are read for the findings only: a
/// text that is refused or empty leaves the status OK (both are unusual
/// findings).
/// Verbose: "<path>: damaged" (or "ok", ...) and then every finding, damage
/// and unusual alike, on a line of its own, indented by two blanks.
class CheckSink final : public RecordSink {
 public:
  /// Writes to out, which outlives the sink.
  CheckSink(OutputSink& out, bool verbose) : out_(out), verbose_(verbose) {}

  /// The texts are read for the findings, not handed on.
  TextDemand textDemand() const override { return TextDemand::None; }
  bool collectsFindings() const override { return true; }
  void beginFile(const FileRecord&) override {}
  bool addMessage(const MessageRecord&) override { return true; }
  void endFile(const FileRecord& file, FileStatus status) override;

  /// The line of what the run cannot read at all: a file argument that
  /// matches no file, or a folder named without --recursive.
  void unreadable(std::string_view name, FileStatus status);
  /// Files that are not ok: damaged, unreadable or of no known kind.
  std::uint64_t failures() const { return failures_; }

 private:
  void writeLine(std::string_view path, std::string_view verdict, std::string_view detail);

  OutputSink& out_;
  bool verbose_;
  std::uint64_t failures_ = 0;
};

}  // namespace fileclerk
