// Writes the files that the tests of the mbox and JSON Lines exports read
// back with mail and JSON readers:
//   make-mail-fixtures DIR [--damaged]
// Each file holds one case that a reader could get wrong: names that need
// quotes or encoded words, a body line "From here", a line longer than a
// message may have (flowed) and a word that long (quoted-printable), line
// breaks and control characters in the header fields, a stamp that is no
// date, Internet addresses, a thread whose replies a mail client must
// thread, e-mails that answer each other by the message ids they keep, and
// two forum messages whose ids collide. With --damaged, files
// whose findings the JSON Lines must carry instead: those files cut short
// inside a text, and a thread of more findings than are kept.
#include <cstdio>
#include <string>
#include <string_view>

#include "writer/cabinet_writer.h"
#include "writer/email_writer.h"
#include "writer/forum_message_writer.h"
#include "writer/story_writer.h"
#include "writer/thread_writer.h"

namespace {

using namespace fileclerk;
using namespace fileclerk::writer;

bool save(const std::string& dir, const std::string& name, const std::string& bytes) {
  return saveFile(dir + "/" + name, bytes);
}

std::string awkwardEmail() {
  EmailFileFields layout;
  // Quotes, a backslash, a tab and a control character in a name; a
  // Windows-1252 name; a name that looks like an encoded word.
  layout.common.subject = "Caf\xE9 \"au lait\" \x96 =?utf-8?q?no?= price\\list";
  layout.message.authorName = "Ann \"the\" B\\ker\tjr\x01";
  layout.message.authorAddress = "70000,1";
  layout.message.creationDate = makeStamp(1996, 2, 29, 23, 59, 58);
  layout.message.primary = {{"J\xF6rg M\xFCller", "70000,2", 0},
                            {"Plain Name", "INTERNET:plain@example.org", 0},
                            {"", "76543,210", 0}};
  layout.message.morePrimary = std::vector<RecipientFields>{{"Second List", "70000,3", 0}};
  layout.email.copies = {{"Copy, with comma", "joe.bloggs@mail.example.com", 0},
                         {"=?utf-8?b?SGk=?=", "EVIL@HOST", 0}};
  layout.email.blind = {{"Blind  Two Blanks ", "SYSOP", 0}};
  const std::string text =
      "First line.\r\n"
      "From here the mbox must quote.\r\n"
      ">From there too.\r\n"
      ">>From even here.\r\n"
      "From\r\n"
      "Fromage is no From line.\r\n"
      "\r\n"
      "Trailing blanks   \r\n"
      "=3D stays as it is.\r\n";
  const std::string second = "Second text \x80 5.\r\n";
  layout.email.items = {textItem(text, 0), textItem(second, 5)};
  ContentsItemFields file;
  file.itemId = 3;
  file.itemType = 3;
  file.fileName = "DATA.ZIP";
  file.pathName = "C:\\FILES\\DATA.ZIP";
  layout.email.items.push_back(file);
  layout.text = text + second;
  return emailFile(layout);
}

std::string longLineEmail() {
  EmailFileFields layout;
  layout.common.subject = std::string(200, 'S') + " long subject \xE9t\xE9";
  layout.message.authorName = "Long Liner";
  layout.message.authorAddress = "70000,9";
  std::string text;
  // One paragraph of some 3,000 bytes: joined, it passes 998 bytes.
  for (int i = 0; i < 300; ++i) text += "word\xE9 ";
  text += "= end\r\nFrom a short line.\r\n";
  layout.email.items = {textItem(text, 0)};
  layout.text = text;
  return emailFile(layout);
}

// A word longer than a line of a message may be: no flowed form keeps it
// whole, so the body is quoted-printable.
std::string longWordEmail() {
  EmailFileFields layout;
  layout.common.subject = "One long word";
  layout.message.authorName = "Long Worder";
  layout.message.authorAddress = "70000,10";
  const std::string text = "Before.\r\n" + std::string(1500, 'W') + "\r\nAfter.\r\n";
  layout.email.items = {textItem(text, 0)};
  layout.text = text;
  return emailFile(layout);
}

// Line breaks and control characters in every one-line field a header is
// made from: the names, the addresses' names, the subject.
std::string hostileEmail() {
  EmailFileFields layout;
  layout.common.subject = "Hello\r\nBcc: victim@example.com\r\n\r\nInjected body\x81\x9D";
  layout.message.authorName = "Eve\r\nTo: all@example.com";
  layout.message.authorAddress = "70000,66";
  layout.message.creationDate = makeStamp(1997, 2, 13, 14, 5, 9);
  layout.message.primary = {{"Line\nBreak", "70000,67", 0}, {"Bell\x07\x1B[31m", "70000,68", 0}};
  layout.email.copies = {{"Carriage\rReturn", "cc@example.com", 0}};
  layout.email.blind = {{"Tab\tand\x7F", "SYSOP", 0}};
  const std::string text = "Body.\r\n";
  layout.email.items = {textItem(text, 0)};
  layout.text = text;
  return emailFile(layout);
}

std::string badDateEmail() {
  EmailFileFields layout;
  layout.common.subject = "No date";
  layout.message.creationDate = DateStamp{70, 70, 30, 15, 13, 26};
  layout.message.authorName = "";
  layout.message.authorAddress = "";
  layout.email.items = {textItem("Undated.\r\n", 0)};
  layout.text = "Undated.\r\n";
  return emailFile(layout);
}

// An e-mail that keeps its own message id and, where it is a reply, the id
// of the e-mail it answers.
std::string threadedEmail(const std::string& author, const std::string& subject,
                          const std::string& ownId, const std::string& answers, int minute) {
  EmailFileFields layout;
  layout.common.subject = subject;
  layout.message.subject = subject;
  layout.message.authorName = author;
  layout.message.authorAddress = "73000," + std::to_string(minute);
  layout.message.creationDate = makeStamp(1996, 5, 2, 9, minute, 0);
  layout.email.messageId = ownId;
  layout.email.inReplyTo = answers;
  const std::string text = subject + ".\r\n";
  layout.email.items = {textItem(text, 0)};
  layout.text = text;
  return emailFile(layout);
}

bool saveThreadedEmails(const std::string& dir) {
  // In the order of their names, which is the order of the run: the first
  // answers an e-mail that comes later, the last names its own id.
  return save(dir, "EARLY.MSG",
              threadedEmail("Early Bird", "Early answer", "CS-EARLY-7", "CS-ROOT-1", 0)) &&
         save(dir, "MAILA.MSG", threadedEmail("Ann Moor", "Mooring fees", "CS-ROOT-1", "", 1)) &&
         save(dir, "MAILB.MSG",
              threadedEmail("Bob Moor", "Re: Mooring fees", "CS-REPLY-2", "CS-ROOT-1", 2)) &&
         save(dir, "MAILC.MSG",
              threadedEmail("Cat Moor", "Re: Re: Mooring fees", " CS-REPLY-3",
                            std::string("CS-REPLY-2\0\0", 12), 3)) &&
         save(dir, "MAILD.MSG", threadedEmail("Dee Lost", "Lost thread", "CS 4/x", " Absent <9>", 4)) &&
         save(dir, "MAILE.MSG", threadedEmail("Eli Lost", "Re: Lost thread", "CS-5", "CS 4/x", 5)) &&
         save(dir, "MAILF.MSG", threadedEmail("Fay Self", "Answers itself", "CS-6", "CS-6", 6)) &&
         // Two that answer each other.
         save(dir, "LOOPA.MSG", threadedEmail("Lou Loop", "Round", "CS-LOOP-A", "CS-LOOP-B", 7)) &&
         save(dir, "LOOPB.MSG", threadedEmail("Les Loop", "Re: Round", "CS-LOOP-B", "CS-LOOP-A", 8));
}

std::string sampleThread() {
  ThreadFileFields layout;
  layout.thread.forumName = "Sailing Forum";
  layout.thread.sectionName = "Dinghies";
  layout.thread.subject = "Which dinghy for a beginner?";
  layout.common.subject = layout.thread.subject;
  struct Entry {
    std::uint32_t id, parent;
    const char* author;
    const char* text;
  };
  const Entry entries[] = {
      {101, 0, "Ann Archer", "Which dinghy would you start with?\r\n"},
      {102, 101, "Ben Baker", "A Topper, without a doubt.\r\n"},
      {103, 102, "Cid Carter", "From my own start: a Mirror.\r\n"},
      {104, 101, "Dan Dunn", "Whatever the club lends you.\r\n"},
      {102, 101, "Ben Baker", "A repeat of 102, which is left out.\r\n"},
      {105, 104, "Eve Ellis", "Agreed.\r\n"},
  };
  int minute = 0;
  for (const Entry& e : entries) {
    ThreadMessageFields m;
    m.messageId = e.id;
    m.parentId = e.parent;
    m.authorName = e.author;
    m.authorAddress = "7100" + std::to_string(e.id) + ",1";
    m.creationDate = makeStamp(1995, 6, 1, 12, minute++, 0);
    m.text = e.text;
    layout.messages.push_back(m);
  }
  layout.thread.messageCount = static_cast<std::uint16_t>(layout.messages.size());
  return threadFile(layout);
}

std::string forumReply(std::uint32_t id, std::uint32_t parent, const char* subject,
                       std::uint32_t thread = 900) {
  ForumMessageFileFields layout;
  layout.forum.messageId = id;
  layout.forum.parentId = parent;
  layout.forum.threadId = thread;
  layout.forum.forumName = std::string("Sailing Forum");
  layout.forum.sectionName = "Keelboats";
  layout.message.subject = subject;
  layout.message.authorName = "Forum Author";
  layout.message.authorAddress = "72000," + std::to_string(id);
  layout.message.recipientName = "All";
  layout.text = std::string("Forum message ") + std::to_string(id) + ".\r\n";
  return forumMessageFile(layout);
}

// bytes cut a few bytes after the start of marker: inside a text.
std::string cutAfter(const std::string& bytes, std::string_view marker) {
  const std::size_t at = bytes.find(marker);
  return bytes.substr(0, at == std::string::npos ? bytes.size() / 2 : at + 5);
}

// Every message's text is cut by a NUL byte with bytes behind it (damage),
// and every other message has a stamp that is no date (unusual): more
// findings of each severity than a file keeps.
std::string manyFindingsThread() {
  ThreadFileFields layout;
  layout.thread.forumName = "Sailing Forum";
  layout.thread.sectionName = "Noise";
  layout.thread.subject = "Many findings";
  layout.common.subject = layout.thread.subject;
  for (std::uint32_t i = 1; i <= 130; ++i) {
    ThreadMessageFields m;
    m.messageId = 2000 + i;
    m.parentId = i == 1 ? 0 : 2001;
    m.text = std::string("Text ") + std::to_string(i) + std::string(1, '\0') + "behind\r\n";
    if (i % 2 == 0) m.creationDate = DateStamp{70, 70, 30, 15, 13, 26};
    layout.messages.push_back(m);
  }
  layout.thread.messageCount = static_cast<std::uint16_t>(layout.messages.size());
  return threadFile(layout);
}

bool saveDamaged(const std::string& dir) {
  return save(dir, "CUT.THR", cutAfter(sampleThread(), "From my own start")) &&
         save(dir, "CUT.MSG", cutAfter(awkwardEmail(), "Fromage")) &&
         save(dir, "CUTFORUM.FRM", cutAfter(forumReply(502, 500, "Re: Keel bolts"), "Forum message")) &&
         save(dir, "MANY.THR", manyFindingsThread()) &&
         save(dir, "WHOLE.THR", sampleThread());
}

}  // namespace

int main(int argc, char** argv) {
  const bool damaged = argc == 3 && std::string_view(argv[2]) == "--damaged";
  if (argc != 2 && !damaged) {
    std::fprintf(stderr, "usage: make-mail-fixtures DIR [--damaged]\n");
    return 2;
  }
  const std::string dir = argv[1];
  if (damaged) return saveDamaged(dir) ? 0 : 1;
  ArticleFileFields article;
  article.common.subject = "Article with a creator";
  article.common.creatorName = "Forum Staff";
  article.common.creatorAddress = "76000,100";
  NewsStoryFileFields story;
  story.story.title = "Story \xAB title \xBB";
  story.common.creatorName = "News Desk";
  story.common.creatorAddress = "";
  const bool ok = save(dir, "AWKWARD.MSG", awkwardEmail()) &&
                  save(dir, "LONGLINE.MSG", longLineEmail()) &&
                  save(dir, "BADDATE.MSG", badDateEmail()) &&
                  save(dir, "DINGHY.THR", sampleThread()) &&
                  save(dir, "KEEL1.FRM", forumReply(500, 0, "Keel bolts")) &&
                  save(dir, "KEEL2.FRM", forumReply(501, 500, "Re: Keel bolts")) &&
                  save(dir, "ARTICLE.ART", articleFile(article)) &&
                  save(dir, "LONGWORD.MSG", longWordEmail()) &&
                  save(dir, "HOSTILE.MSG", hostileEmail()) &&
                  // Two forum messages whose damaged ids are the same.
                  save(dir, "COLLIDE1.FRM", forumReply(4294967295u, 0, "One", 4294967295u)) &&
                  save(dir, "COLLIDE2.FRM", forumReply(4294967295u, 0, "Other", 4294967295u)) &&
                  save(dir, "STORY.STY", storyFile(story)) && saveThreadedEmails(dir);
  return ok ? 0 : 1;
}
