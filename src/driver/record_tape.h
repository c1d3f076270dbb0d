// What the reading of one file hands on, kept so that it can be handed on
// again later: a worker thread reads a file into a tape, and the writer of
// the run plays the tape to the exports in the order of the files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cabinet/findings.h"
#include "report/message_record.h"

namespace fileclerk {

/// A RecordSink that keeps a copy of every message it is handed (texts and
/// strings included) and the file's status, for play().
class RecordTape final : public RecordSink {
 public:
  /// demand and collects stand for those of the sinks the tape is played to.
  RecordTape(TextDemand demand, bool collects) : demand_(demand), collects_(collects) {}

  TextDemand textDemand() const override { return demand_; }
  bool collectsFindings() const override { return collects_; }
  void beginFile(const FileRecord&) override {}
  bool addMessage(const MessageRecord& message) override;
  void endFile(const FileRecord&, FileStatus status) override { status_ = status; }

  /// Where the reading notes its findings; nullptr when no sink collects
  /// them.
  Findings* findings() { return collects_ ? &findings_ : nullptr; }

  /// Hands the file on to sink as the reading handed it on: beginFile, the
  /// messages, endFile. A sink that takes no more of a thread ends its
  /// messages there, as the reading of a thread ends (with its status so
  /// far, which is "OK" at that point). Returns the status.
  FileStatus play(const FileRecord& file, RecordSink& sink) const;

  /// The bytes the tape holds, about.
  std::size_t size() const { return bytes_; }

 private:
  // A message and the bytes its views point into.
  struct Kept {
    MessageRecord record;
    std::unique_ptr<char[]> bytes;
  };

  TextDemand demand_;
  bool collects_;
  Findings findings_;
  std::vector<Kept> messages_;
  FileStatus status_ = STATUS_OK;
  std::size_t bytes_ = 0;
};

}  // namespace fileclerk
