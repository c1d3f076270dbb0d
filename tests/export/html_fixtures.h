// Files for the tests of the HTML archive, made with the project's writer:
// text that tries to become markup, a thread whose tree has every shape the
// map knows, and damaged files whose findings the pages list. Shared by the unit tests and by the
// html-fixtures tool that the browser test runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "writer/email_writer.h"
#include "writer/forum_message_writer.h"
#include "writer/thread_writer.h"

namespace fileclerk::test {

/// Every kind of text that markup could be made of.
inline constexpr const char* kHostileSubject =
    "<script>alert(\"s\")</script> & \"quoted\" 'single' javascript:alert(1)";
inline constexpr const char* kHostileText =
    "<script>alert(3)</script>\r\n<a href=\"javascript:alert(4)\">click</a> & \"x\" 'y'\r\n"
    "<img src=x onerror=alert(5)> &amp; \x81\x1B[31m\r\n";

inline std::string hostileThread() {
  writer::ThreadFileFields layout;
  layout.thread.subject = kHostileSubject;
  layout.thread.forumName = "<b>Forum</b> & co";
  layout.thread.sectionName = "<i>Section</i>";
  writer::ThreadMessageFields first;
  first.messageId = 1;
  first.authorName = "<img src=x onerror=alert(2)>";
  first.authorAddress = "javascript:alert(6)";
  first.recipientAddress = "mailto:x@example.com";
  first.text = kHostileText;
  writer::ThreadMessageFields reply = first;
  reply.messageId = 2;
  reply.parentId = 1;
  reply.authorName = "\"quoted\" & <b>bold</b>";
  layout.messages = {first, reply};
  layout.thread.messageCount = 2;
  return writer::threadFile(layout);
}

inline std::string hostileEmail() {
  writer::EmailFileFields layout;
  layout.common.subject = kHostileSubject;
  layout.message.subject = kHostileSubject;
  layout.message.authorName = "<script>x</script>";
  layout.message.authorAddress = "javascript:alert(7)";
  layout.message.primary = {{"\"To\" <b>", "javascript:alert(8)", 0}};
  layout.email.items = {writer::textItem(kHostileText)};
  layout.text = kHostileText;
  return writer::emailFile(layout);
}

/// A thread whose reply tree holds a chain of 70 replies (deeper than the
/// map draws), a message naming itself, two naming each other, a reply to a
/// message that is not in the file, and a late second reply to the root.
inline std::string treeThread() {
  writer::ThreadFileFields layout;
  layout.thread.subject = "Shapes of a tree";
  std::vector<writer::ThreadMessageFields>& messages = layout.messages;
  auto add = [&](std::uint32_t id, std::uint32_t parent, const std::string& name) {
    writer::ThreadMessageFields m;
    m.messageId = id;
    m.parentId = parent;
    m.authorName = name;
    m.text = "Message " + std::to_string(id) + ".\r\n";
    messages.push_back(m);
  };
  for (std::uint32_t i = 1; i <= 70; ++i) add(i, i - 1, "Chain " + std::to_string(i));
  add(200, 200, "Names itself");
  add(300, 301, "Loop A");
  add(301, 300, "Loop B");
  add(400, 99999, "Unknown parent");
  add(401, 400, "Reply to unknown");
  add(500, 1, "Late reply to root");
  add(501, 3, "Reply to 3");
  layout.thread.messageCount = static_cast<std::uint16_t>(messages.size());
  return writer::threadFile(layout);
}

/// A thread of three messages cut right after the third one's header: its
/// text cannot be read.
inline std::string damagedThread() {
  writer::ThreadFileFields layout;
  layout.thread.subject = "Cut short";
  for (std::uint32_t i = 1; i <= 3; ++i) {
    writer::ThreadMessageFields m;
    m.messageId = i;
    m.parentId = i - 1;
    m.authorName = "Writer " + std::to_string(i);
    m.text = std::string(200, static_cast<char>('a' + i)) + "\r\n";
    layout.messages.push_back(m);
  }
  layout.thread.messageCount = 3;
  const std::string whole = writer::threadFile(layout);
  return whole.substr(0, whole.size() - layout.messages.back().text.size());
}

/// A thread of eight messages cut in the middle of the file: its status is
/// that of the messages it still holds, its findings say what is gone.
inline std::string halfThread() {
  writer::ThreadFileFields layout;
  layout.thread.subject = "Cut in half";
  for (std::uint32_t i = 1; i <= 8; ++i) {
    writer::ThreadMessageFields m;
    m.messageId = i;
    m.parentId = i / 2;
    m.authorName = "Half " + std::to_string(i);
    m.text = "Message " + std::to_string(i) + " of the thread.\r\n";
    layout.messages.push_back(m);
  }
  layout.thread.messageCount = 8;
  const std::string whole = writer::threadFile(layout);
  return whole.substr(0, whole.size() / 2);
}

/// A forum message whose text is cut short (and with a date that is no
/// date, which is only unusual).
inline std::string shortForumMessage() {
  writer::ForumMessageFileFields layout;
  layout.common.creationDate = DateStamp{0, 0, 25, 1, 1, 25};
  layout.text = "A text that the file no longer holds to its end.\r\n";
  const std::string whole = writer::forumMessageFile(layout);
  return whole.substr(0, whole.size() - 20);
}

/// A forum message with a NUL byte inside its text: the text ends there,
/// and the file is read with status OK.
inline std::string nulForumMessage() {
  writer::ForumMessageFileFields layout;
  layout.text = std::string("Before the NUL\0after it.\r\n", 27);
  return writer::forumMessageFile(layout);
}

}  // namespace fileclerk::test
