// Several record sinks fed as one: every file and message goes to each in
// turn, and the texts read are those of the sink that reads the most.
#pragma once

#include <algorithm>
#include <vector>

#include "report/message_record.h"

namespace fileclerk {

class SinkSet final : public RecordSink {
 public:
  /// sink must outlive the set.
  void add(RecordSink& sink) { sinks_.push_back(&sink); }
  bool empty() const { return sinks_.empty(); }

  TextDemand textDemand() const override {
    TextDemand most = TextDemand::None;
    for (const RecordSink* sink : sinks_) most = std::max(most, sink->textDemand());
    return most;
  }
  /// A status only when every sink holds the file unchanged, with that status.
  std::optional<FileStatus> unchangedStatus(const FileRecord& file) override {
    std::optional<FileStatus> common;
    for (RecordSink* sink : sinks_) {
      const std::optional<FileStatus> status = sink->unchangedStatus(file);
      if (!status || (common && *common != *status)) return std::nullopt;
      common = status;
    }
    return common;
  }
  void beginFile(const FileRecord& file) override {
    for (RecordSink* sink : sinks_) sink->beginFile(file);
  }
  /// False only when no sink can take more of the file.
  bool addMessage(const MessageRecord& message) override {
    bool anyTakes = false;
    for (RecordSink* sink : sinks_) anyTakes = sink->addMessage(message) || anyTakes;
    return anyTakes;
  }
  void endFile(const FileRecord& file, FileStatus status) override {
    for (RecordSink* sink : sinks_) sink->endFile(file, status);
  }
  bool collectsFindings() const override {
    return std::any_of(sinks_.begin(), sinks_.end(),
                       [](const RecordSink* sink) { return sink->collectsFindings(); });
  }

 private:
  std::vector<RecordSink*> sinks_;
};

}  // namespace fileclerk
