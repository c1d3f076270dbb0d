// One record as an Internet message, the same for the mailbox and the
// Maildir: the header fields, the Message-ID and the references of a reply,
// and the body in 8bit, flowed or quoted-printable form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "report/message_record.h"

namespace fileclerk {

/// How a message is written.
struct MailStyle {
  /// Body lines that read as a "From " line get the mboxrd quote (the
  /// mailbox); a Maildir file holds the body as it is.
  bool mboxrd = false;
  /// A "Status: RO" field: the message is read (the mailbox; a Maildir keeps
  /// it in the file's name).
  bool statusRead = false;
};

/// Makes the messages of a run. Message-IDs are stable: they come from the
/// SHA-256 of the file's bytes (or of a forum message's own ids), so the same
/// files give the same ids in every run, and the replies of a thread or a
/// forum name their parents in In-Reply-To and References. Two messages of
/// a run that would get one id but are not the same message (a thread that
/// holds one id twice, forum messages whose ids collide but whose contents
/// differ) get distinct ids: the later one's id also names its file and
/// position.
///
/// An e-mail keeps its own message id and the id of the e-mail it answers.
/// Its Message-ID stays the one from its file's digest; the composer keeps a
/// table of the run from each e-mail's own id to that Message-ID (the first
/// e-mail of the run that holds the id wins), so that a reply names the
/// Message-ID of the e-mail it answers where that e-mail came before it in
/// the run, and its ancestors there in References. A reply to an e-mail the
/// run has not met names an id made from the reference itself
/// (referenceMessageId), which replies to the same e-mail share.
class MailComposer {
 public:
  MailComposer();
  ~MailComposer();
  MailComposer(const MailComposer&) = delete;
  MailComposer& operator=(const MailComposer&) = delete;

  void beginFile(const FileRecord& file);
  void endFile() {
    parentOf_.clear();
    givenInFile_.clear();
  }

  /// The Message-ID of a message of the current file, "<...>"; call once per
  /// message, in order, before compose.
  std::string messageId(const MessageRecord& message);
  /// The message from its first header field to the end of its body (the
  /// last line ends in LF), appended to out; id is its messageId.
  void compose(const MessageRecord& message, std::string_view id, const MailStyle& style,
               std::string& out);
  /// After the message, written or left out: the replies after it in its
  /// thread may name it among their references.
  void passed(const MessageRecord& message);

 private:
  /// A buffer that only grows, for the passes over a body.
  class Scratch {
   public:
    /// Room for size bytes; what it held before is gone.
    char* reserve(std::size_t size) {
      if (size > capacity_) {
        data_ = std::make_unique<char[]>(size);
        capacity_ = size;
      }
      return data_.get();
    }

   private:
    std::unique_ptr<char[]> data_;
    std::size_t capacity_ = 0;
  };

  // An e-mail of the run that holds its own message id.
  struct EmailLink {
    std::string ownId;      // its own id, trimmed
    std::string messageId;  // the Message-ID it got
    std::uint32_t parent;   // the e-mail of the run it answers, or kNoEmail
    std::string answers;    // else the id made from its reference, or empty
  };
  static constexpr std::uint32_t kNoEmail = 0xFFFFFFFFu;

  std::string idOf(const MessageRecord& message, std::uint32_t id) const;
  void linkEmail(const MessageRecord& message, const std::string& id);
  void appendReferences(const MessageRecord& message, std::string& out) const;
  void appendBody(const MessageRecord& message, const MailStyle& style, std::string& out);

  std::string path_;     // the current file's path, for X-Fileclerk-Source
  std::string fileTag_;  // the start of its digest, in hex
  std::string body_;
  std::string flowed_;
  Scratch utf8_;
  Scratch encoded_;
  // A thread's messages so far: the parent of each id, for References.
  std::unordered_map<std::uint32_t, std::uint32_t> parentOf_;
  // The ids that can meet another message's (by a hash of them), and what
  // message got each: a forum message's in the whole run, a thread
  // message's in its file.
  std::unordered_map<std::uint64_t, std::uint64_t> givenForum_;
  std::unordered_map<std::uint64_t, std::uint64_t> givenInFile_;
  // The e-mails of the run by a hash of their own ids, and the references
  // of the current e-mail, oldest first (none when it answers nothing).
  std::vector<EmailLink> emails_;
  std::unordered_map<std::uint64_t, std::uint32_t> emailByOwnId_;
  std::vector<std::string> emailReferences_;
};

/// The Message-ID named for an e-mail's own message id (blanks and NULs at
/// either end aside) where the run holds no e-mail of that id: the id
/// itself when it is made of ASCII letters, digits, '-' and '_' only,
/// "<MSG00001@email.fileclerk.invalid>", else its bytes in lower-case hex
/// after "x.": "<x.4d53472031@email.fileclerk.invalid>". Empty for an
/// empty id.
std::string referenceMessageId(std::string_view ownId);

/// A hash of a Message-ID, for sets of the ids a mailbox or a Maildir holds.
std::uint64_t messageIdHash(std::string_view id);

}  // namespace fileclerk
