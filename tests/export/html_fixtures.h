// Files for the tests of the HTML archive, made with the project's writer:
// text that tries to become markup, threads whose trees have every shape the
// map knows and go deeper than the archive draws, and damaged files whose
// findings the pages list. Shared by the unit tests and by the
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

/// An e-mail with markup in every field, to every kind of recipient, with a
/// text item and a file item.
inline std::string hostileEmail() {
  writer::EmailFileFields layout;
  layout.common.subject = kHostileSubject;
  layout.message.subject = kHostileSubject;
  layout.message.authorName = "<script>x</script>";
  layout.message.authorAddress = "javascript:alert(7)";
  layout.message.primary = {{"\"To\" <b>", "javascript:alert(8)", 0},
                            {"Ren\xE9 Roux", "70001,1", 0}};
  layout.email.copies = {{"Cid & Co", "70003,3", 0}};
  layout.email.blind = {{"<i>Eve</i>", "", 0}};
  writer::ContentsItemFields photo;
  photo.itemId = 2;
  photo.itemSize = 2048;
  photo.subject = "<Photo>";
  photo.fileName = "A&B.GIF";
  photo.itemType = 2;
  layout.email.items = {writer::textItem(kHostileText), photo};
  layout.text = kHostileText;
  return writer::emailFile(layout);
}

/// A forum message of a forum with an ampersand in its name.
inline std::string noticeForumMessage() {
  writer::ForumMessageFileFields layout;
  layout.common.subject = "Night trains";
  layout.message.subject = "Night trains";
  layout.message.authorName = "Ann Archer";
  layout.message.authorAddress = "70001,1";
  // A forum message's dates are those of its common header.
  layout.common.creationDate = writer::makeStamp(1994, 4, 2, 9, 30, 0);
  layout.common.receiptDate = writer::makeStamp(1994, 4, 2, 10, 0, 0);
  layout.forum.forumName = std::string("Travel & Leisure");
  layout.forum.sectionName = "Trains";
  layout.text = "Which night trains still run?\r\n\r\nThe timetable says <none>.\r\n";
  return writer::forumMessageFile(layout);
}

/// A thread whose small tree has the shapes a page shows: nested replies, a
/// name longer than the map keeps, markup as a name, no name at all, a
/// reply to a message that is not in the file, a message naming itself,
/// and a date that is no date (unusual).
inline std::string shapesThread() {
  writer::ThreadFileFields layout;
  layout.thread.subject = "Sleeper cabins";
  layout.thread.forumName = "Travel & Leisure";
  layout.thread.sectionName = "Trains";
  struct Shape {
    std::uint32_t id, parent;
    const char* name;
    DateStamp created;
  };
  const Shape shapes[] = {
      {10, 0, "Ann Archer", writer::makeStamp(1994, 3, 28, 18, 0, 0)},
      {11, 10, "Bartholomew Fitzgerald-Montgomery", writer::makeStamp(1994, 3, 29, 8, 15, 0)},
      {12, 11, "<img src=x onerror=alert(2)>", writer::makeStamp(1994, 4, 1, 12, 0, 0)},
      {13, 10, "", writer::makeStamp(1994, 4, 3, 7, 45, 30)},
      {14, 99, "Orphan", writer::makeStamp(1994, 4, 4, 20, 0, 0)},
      {15, 15, "Names itself", writer::makeStamp(1994, 4, 5, 21, 0, 0)},
      {16, 12, "Dee Dalton", DateStamp{0, 0, 25, 1, 1, 25}},
  };
  for (const Shape& s : shapes) {
    writer::ThreadMessageFields m;
    m.messageId = s.id;
    m.parentId = s.parent;
    m.authorName = s.name;
    m.creationDate = s.created;
    m.receiptDate = s.created;
    m.replyCount = s.id == 10 ? 2 : 0;
    m.text = "Message " + std::to_string(s.id) + ": a cabin for two & a view.\r\n";
    layout.messages.push_back(m);
  }
  layout.thread.messageCount = static_cast<std::uint16_t>(layout.messages.size());
  return writer::threadFile(layout);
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

/// A chain of 100 replies, each by an author with a name longer than the
/// map keeps: deeper than the archive draws.
inline std::string deepThread() {
  writer::ThreadFileFields layout;
  layout.thread.subject = "A long chain";
  for (std::uint32_t i = 1; i <= 100; ++i) {
    writer::ThreadMessageFields m;
    m.messageId = i;
    m.parentId = i - 1;
    m.authorName = "Correspondent number " + std::to_string(i) + " of the chain";
    m.text = "Reply " + std::to_string(i) + ".\r\n";
    layout.messages.push_back(m);
  }
  layout.thread.messageCount = 100;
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
