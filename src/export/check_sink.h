// The check of a run's files (/CHECK, --check): one line per file on the
// output, saying whether the file is whole, with what its reading noticed.
#pragma once

#include <cstdint>
#include <string_view>

#include "export/export.h"
#include "report/message_record.h"

namespace fileclerk {

class OutputSink;

/// Writes "<path>: ok", "<path>: damaged: <finding>; <finding>", "<path>: not
/// a filing-cabinet file", or "<path>: <status message>" for a file that
/// cannot be opened, whose headers cannot be read without damage being seen,
/// or that a read error keeps from being read to its end, to the run's
/// output at the end of each file. The texts are read for the findings only: a
/// text that is refused or empty leaves the status OK (both are unusual
/// findings).
/// Verbose: "<path>: damaged" (or "ok", ...) and then every finding, damage
/// and unusual alike, on a line of its own, indented by two blanks.
class CheckSink final : public Export {
 public:
  /// Writes into output, which outlives the sink.
  CheckSink(RunOutput& output, bool verbose) : out_(output.sink), verbose_(verbose) {}

  Refusal open() override { return Refusal::None; }
  /// A check that found a file that is not ok fails.
  ExportEnd finish() override {
    ExportEnd end;
    end.checkFailed = failures_ > 0;
    return end;
  }
  /// Its lines replace the status lines.
  bool writesStatuses() const override { return true; }

  /// The texts are read for the findings, not handed on.
  TextDemand textDemand() const override { return TextDemand::None; }
  bool collectsFindings() const override { return true; }
  void beginFile(const FileRecord&) override {}
  bool addMessage(const MessageRecord&) override { return true; }
  void endFile(const FileRecord& file, FileStatus status) override;

  /// The line of what the run cannot read at all: a file argument that
  /// matches no file, or a folder named without --recursive.
  void unreadable(std::string_view name, FileStatus status) override;
  /// Files that are not ok: damaged, unreadable or of no known kind.
  std::uint64_t failures() const { return failures_; }

 private:
  void writeLine(std::string_view path, std::string_view verdict, std::string_view detail);

  OutputSink& out_;
  bool verbose_;
  std::uint64_t failures_ = 0;
};

}  // namespace fileclerk
