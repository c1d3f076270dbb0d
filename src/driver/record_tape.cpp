// The copy of what a file hands on, and its playing.
#include "driver/record_tape.h"

#include <cstring>

namespace fileclerk {

namespace {

// Copies every string of a message into one block, and points the copy's
// views there.
class Packer {
 public:
  explicit Packer(char* at) : at_(at) {}
  void move(std::string_view& view) {
    // An empty view keeps whether it points anywhere: the sinks tell a
    // field that is empty from one that is not there (a null pointer).
    if (view.empty()) {
      if (view.data() != nullptr) view = std::string_view("", 0);
      return;
    }
    std::memcpy(at_, view.data(), view.size());
    view = {at_, view.size()};
    at_ += view.size();
  }

 private:
  char* at_;
};

template <typename Visit>
void eachString(MessageRecord& m, Visit&& visit) {
  visit(m.forum);
  visit(m.section);
  visit(m.emailMessageId);
  visit(m.emailInReplyTo);
  visit(m.subject);
  visit(m.fromName);
  visit(m.fromAddress);
  visit(m.creatorName);
  visit(m.creatorAddress);
  for (RecipientRecord& r : m.recipients) {
    visit(r.name);
    visit(r.address);
  }
  for (ItemRecord& item : m.items) {
    visit(item.typeName);
    visit(item.subject);
    visit(item.fileName);
    visit(item.pathName);
  }
  for (std::string_view& text : m.texts) visit(text);
}

}  // namespace

bool RecordTape::addMessage(const MessageRecord& message) {
  Kept kept{message, nullptr};
  std::size_t total = 0;
  eachString(kept.record, [&](std::string_view& view) { total += view.size(); });
  kept.bytes = std::make_unique<char[]>(total == 0 ? 1 : total);
  Packer packer(kept.bytes.get());
  eachString(kept.record, [&](std::string_view& view) { packer.move(view); });
  bytes_ += total + sizeof(Kept);
  messages_.push_back(std::move(kept));
  return true;
}

FileStatus RecordTape::play(const FileRecord& file, RecordSink& sink) const {
  FileStatus status = status_;
  sink.beginFile(file);
  for (const Kept& kept : messages_) {
    if (!sink.addMessage(kept.record) && file.kind == FILE_FORUM_THREAD) {
      status = STATUS_OK;
      break;
    }
  }
  sink.endFile(file, status);
  return status;
}

}  // namespace fileclerk
