// The run's output as an export: standard output, or the /O: file created,
// emptied or appended to. The report is written into it by the views; the
// CSV, the JSON Lines and the check are exports of their own that write into
// it, added after it.
#pragma once

#include <optional>
#include <string>

#include "export/export.h"
#include "export/output_file.h"

namespace fileclerk {

class OutputExport final : public Export {
 public:
  /// Writes into output.sink, which is attached to standard output; with a
  /// path, to that file instead (appended to with append). A file that this
  /// run created and left empty is removed, unless keepEmpty (an empty JSON
  /// Lines file says that no message was found).
  OutputExport(RunOutput& output, std::optional<std::string> path, bool append, bool keepEmpty)
      : output_(output), path_(std::move(path)), append_(append), keepEmpty_(keepEmpty) {}
  ~OutputExport() override;

  std::vector<std::string> targets() const override {
    return path_ ? std::vector<std::string>{*path_} : std::vector<std::string>{};
  }
  Refusal open() override;
  bool lost() const override;
  int streamFd() const override;
  ExportEnd finish() override;

  // The records are written by the exports that write into the output.
  TextDemand textDemand() const override { return TextDemand::None; }
  void beginFile(const FileRecord&) override {}
  bool addMessage(const MessageRecord&) override { return true; }
  void endFile(const FileRecord&, FileStatus) override {}
  /// Takes nothing of the records: the exports that write into the output
  /// render them.
  std::unique_ptr<RecordSink> fileRenderer(RunOutput& into) const override;

 private:
  RunOutput& output_;
  std::optional<std::string> path_;
  bool append_;
  bool keepEmpty_;
  OutputFile file_;
};

}  // namespace fileclerk
