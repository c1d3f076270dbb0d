// The exports of one run, owned and fed as one: every file and message goes
// to each in turn, and each step of the life cycle is taken by all of them in
// the order they were added.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "export/export.h"
#include "export/sink_set.h"

namespace fileclerk {

class ExportSet final : public RecordSink {
 public:
  /// The exports in the order they are opened; they are finished the other
  /// way round, so that an export that writes into another one's output (the
  /// CSV into the /O: file) comes after it.
  explicit ExportSet(std::vector<std::unique_ptr<Export>> exports) : exports_(std::move(exports)) {
    for (const auto& output : exports_) sinks_.add(*output);
  }
  const std::vector<std::unique_ptr<Export>>& exports() const { return exports_; }

  /// Any export can take no more.
  bool lost() const {
    return std::any_of(exports_.begin(), exports_.end(), [](const auto& e) { return e->lost(); });
  }
  /// Whether one export writes the status of every file itself.
  bool writesStatuses() const {
    return std::any_of(exports_.begin(), exports_.end(),
                       [](const auto& e) { return e->writesStatuses(); });
  }
  void unreadable(std::string_view name, FileStatus status) {
    for (const auto& e : exports_) e->unreadable(name, status);
  }
  /// The descriptor of the run's output stream, or -1 when no export writes it.
  int streamFd() const {
    for (const auto& e : exports_) {
      if (e->streamFd() >= 0) return e->streamFd();
    }
    return -1;
  }

  TextDemand textDemand() const override { return sinks_.textDemand(); }
  std::optional<FileStatus> unchangedStatus(const FileRecord& file) override {
    return sinks_.unchangedStatus(file);
  }
  void beginFile(const FileRecord& file) override { sinks_.beginFile(file); }
  bool addMessage(const MessageRecord& message) override { return sinks_.addMessage(message); }
  void endFile(const FileRecord& file, FileStatus status) override { sinks_.endFile(file, status); }
  bool collectsFindings() const override { return sinks_.collectsFindings(); }

 private:
  SinkSet sinks_;
  std::vector<std::unique_ptr<Export>> exports_;
};

}  // namespace fileclerk
