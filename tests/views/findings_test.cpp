// What the reading of a file notices: a table of damaged and unusual files,
// each made with the writer, with the finding it must give; the cut of every
// sample file at every byte; and that noting changes nothing that is handed
// on.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>

#include "cabinet/common.h"
#include "cabinet/email.h"
#include "cabinet/findings.h"
#include "driver/driver.h"
#include "support/test_support.h"
#include "writer/cabinet_writer.h"
#include "writer/email_writer.h"
#include "writer/examples.h"
#include "writer/forum_message_writer.h"
#include "writer/story_writer.h"
#include "writer/thread_writer.h"

namespace fileclerk {
namespace {

using test::TempDir;
using namespace writer;

// A sink that keeps what one file gave: its records as text, its findings and
// its status.
class Probe final : public RecordSink {
 public:
  Probe(TextDemand demand, bool collect) : demand_(demand), collect_(collect) {}
  TextDemand textDemand() const override { return demand_; }
  bool collectsFindings() const override { return collect_; }
  // Clearing here lets one probe serve several files in turn. The status needs no reset, since
  // endFile overwrites it.
  void beginFile(const FileRecord&) override {
    records.clear();
    findings.clear();
    damaged = false;
  }
  // Flattens a message into one line of text, so that two runs can be compared with a plain == on
  // the vectors of lines. Recipients and items enter by their number alone.
  bool addMessage(const MessageRecord& m) override {
    std::ostringstream line;
    // A message without an ID and one whose ID is 0 give the same line, because value_or(0) stands
    // in for the missing one.
    line << m.position << '|' << m.messageId.value_or(0) << '|' << m.subject << '|'
         << m.fromName << '|' << m.recipients.size() << '|' << m.items.size() << '|'
         << m.textsRead;
    // The texts are views, and the probe outlives the buffers of readInto, so they are copied into
    // the line here. Streaming a view writes its full length, so NUL bytes inside a text are kept
    // too.
    for (std::string_view text : m.texts) line << '|' << text;
    records.push_back(line.str());
    return true;
  }
  void endFile(const FileRecord& file, FileStatus s) override {
    status = s;
    // Where no findings are handed over, the list stays empty and damaged stays false, as
    // beginFile left them.
    if (file.findings != nullptr) {
      findings = file.findings->list();
      damaged = file.findings->damaged();
    }
  }

  std::vector<std::string> records;
  std::vector<Finding> findings;
  bool damaged = false;
  FileStatus status = STATUS_OK;

 private:
  TextDemand demand_;
  bool collect_;
};

// Hands the file at path to its view as a run would.
void readInto(const std::string& path, Probe& probe) {
  // Fresh buffers for each call keep anything read from one file out of the next. They are gone
  // when the function returns, so the probe must hold copies.
  WorkBuffers buffers;
  recordFile(detectFileType(path), path, buffers, false, probe);
}

// One line per finding, in the order of the list. It explains failed checks, and the second test
// also compares these strings, so there a change in order counts as a difference.
std::string describeAll(const std::vector<Finding>& findings) {
  std::string out;
  for (const Finding& f : findings) {
    out += std::string(severityName(f.severity)) + " " + std::string(findingKindName(f.kind)) +
           " " + describeFinding(f) + "\n";
  }
  return out;
}

// A fixture: the bytes of a file and the offset of the finding it must give
// (when the case names one).
struct Fixture {
  std::string bytes;
  // Empty means that the offset is not checked. Zero is a real expectation, as in the cases with a
  // cut common header, and could not serve as the sign for "not given".
  std::optional<std::uint64_t> offset;
};

// One row of the table. The file is made by a function, so it is built when a test reaches the
// row, inside its SCOPED_TRACE, and each test builds its own.
struct Case {
  const char* name;
  std::function<Fixture()> make;
  FindingKind kind;
  Severity severity;
  // Messages count from 1, and 0 marks a finding on the file as a whole. A thread of three whose
  // last text is cut expects 3, while a wrong message count in its header expects 0.
  std::uint32_t message;
  // Counted from 1 within the message, with 0 for a finding that belongs to no item.
  std::uint32_t item;
  bool damaged;  // whether the file as a whole counts as damaged
};

std::string cut(std::string bytes, std::size_t by) {
  // The number of bytes to drop must not exceed the size: the subtraction is unsigned and would
  // wrap round to a huge length.
  bytes.resize(bytes.size() - by);
  return bytes;
}

ForumMessageFileFields forum(const std::string& text = "Message text.\r\n") {
  ForumMessageFileFields layout;
  layout.text = text;
  return layout;
}

// Where the text of a single-message file begins: its size less the text's.
std::uint64_t textStart(const std::string& file, const std::string& text) {
  // Holds because the writer puts the text last. The file must be the uncut one, so the cases that
  // shorten a file work out the start before they cut.
  return file.size() - text.size();
}

// A thread whose header agrees with its messages; the cases then spoil one field. For a count of 3
// the IDs are 100, 101 and 102, the first is the root with parent 0, and the other two are replies
// to 100.
ThreadFileFields thread(std::size_t count) {
  ThreadFileFields layout;
  for (std::size_t i = 0; i < count; ++i) {
    ThreadMessageFields m;
    m.messageId = static_cast<std::uint32_t>(100 + i);
    m.parentId = i == 0 ? 0 : 100;
    m.text = "Text of message " + std::to_string(i + 1) + ".\r\n";
    layout.messages.push_back(m);
  }
  // Set once from the count and not kept in step afterwards. A case that later removes a message
  // leaves the header's number as it was.
  layout.thread.messageCount = static_cast<std::uint16_t>(count);
  return layout;
}

EmailFileFields twoTextItems(const std::string& first, const std::string& second) {
  EmailFileFields layout;
  layout.email.items = {textItem(first), textItem(second, ITEM_TEXT_OBJECT)};
  // The texts stand one behind the other in a single area, so they must be joined in the order of
  // the items.
  layout.text = first + second;
  return layout;
}

const std::vector<Case>& cases() {
  // Built on the first call and shared by both tests that walk the table.
  static const std::vector<Case> table = {
      // Every kind of file: the common header.
      {"common header cut", [] { return Fixture{forumMessageFile(forum()).substr(0, 30), 0}; },
       FindingKind::HeaderCut, Severity::Damage, 0, 0, true},
      {"file shorter than the detection that begins as one",
       [] { return Fixture{"VIS0", 0}; }, FindingKind::HeaderCut, Severity::Damage, 0, 0, true},
      {"empty file", [] { return Fixture{"", 0}; }, FindingKind::HeaderCut, Severity::Damage, 0, 0,
       true},
      {"creation date that is no date",
       [] {
         ForumMessageFileFields layout = forum();
         layout.common.creationDate = DateStamp{0, 0, 12, 31, 2, 25};  // 31 February
         // The offset is that of the date field itself, not the start of the header.
         return Fixture{forumMessageFile(layout), 10};
       },
       FindingKind::BadDate, Severity::Unusual, 0, 0, false},

      // Forum message files.
      {"forum message text cut short",
       [] {
         const std::string file = forumMessageFile(forum("A text of some length.\r\n"));
         // The text has 24 bytes and 19 remain after the cut. The finding points to where the text
         // begins, not to where the file ends.
         return Fixture{cut(file, 5), textStart(file, "A text of some length.\r\n")};
       },
       FindingKind::TextShort, Severity::Damage, 1, 0, true},
      {"forum message cut right after its headers",
       [] {
         const std::string text = "A text.\r\n";
         const std::string file = forumMessageFile(forum(text));
         // Taking away exactly the text leaves whole headers that still announce 9 bytes. That is
         // a short text and damage, unlike a text announced as empty, which is merely unusual.
         return Fixture{cut(file, text.size()), textStart(file, text)};
       },
       FindingKind::TextShort, Severity::Damage, 1, 0, true},
      {"NUL inside a text",
       [] {
         // The length must be given, as a plain literal would end at the NUL: 6 bytes, the NUL, 6
         // bytes and the line end make 15.
         const std::string text = std::string("Before\0after.\r\n", 15);
         const std::string file = forumMessageFile(forum(text));
         // "Before" takes the places 0 to 5 of the text, so the NUL is at 6.
         return Fixture{file, textStart(file, text) + 6};
       },
       FindingKind::TextNul, Severity::Damage, 1, 0, true},
      {"NUL bytes only at the end of a text",
       [] { return Fixture{forumMessageFile(forum(std::string("Text.\0\0\0", 8))), {}}; },
       FindingKind::TextNul, Severity::Unusual, 1, 0, false},
      {"bytes after the text of a forum message",
       [] {
         const std::string file = forumMessageFile(forum());
         return Fixture{file + "trailing bytes that are no record\n", file.size()};
       },
       FindingKind::TrailingBytes, Severity::Damage, 1, 0, true},
      {"padding after the text of a forum message",
       [] {
         const std::string file = forumMessageFile(forum());
         // The length 4 is needed because the literal begins with a NUL. Bytes of this sort behind
         // the text count as unusual, where the readable line of the case above is damage.
         return Fixture{file + std::string("\0\0\x1A\x1A", 4), file.size()};
       },
       FindingKind::TrailingBytes, Severity::Unusual, 1, 0, false},
      {"message header with bytes the reader skips",
       [] {
         ForumMessageFileFields layout = forum();
         layout.message.flags = 0;
         layout.message.extra = "xyz";
         return Fixture{forumMessageFile(layout), {}};
       },
       FindingKind::RecordSkips, Severity::Unusual, 1, 0, false},
      {"forum header length past the end of the file",
       [] {
         ForumMessageFileFields layout = forum();
         // The header claims to reach far beyond the small file, so bytes it promises are missing:
         // damage.
         layout.forum.recordLength = 4000;
         return Fixture{forumMessageFile(layout), {}};
       },
       FindingKind::RecordPastEnd, Severity::Damage, 1, 0, true},
      {"message header fields past its length",
       [] {
         ForumMessageFileFields layout = forum();
         // The reverse of a length that is too great: the fields are all there but run on past the
         // 20 bytes given, so nothing is lost and the finding is only unusual.
         layout.message.recordLength = 20;
         return Fixture{forumMessageFile(layout), {}};
       },
       FindingKind::RecordOverrun, Severity::Unusual, 1, 0, false},
      {"forum message with two recipients",
       [] {
         ForumMessageFileFields layout = forum();
         // A forum message has exactly one recipient; the view's own test shows that counts of 0
         // and 2 both end in STATUS_HEADER_ERROR.
         layout.message.recipientCount = 2;
         return Fixture{forumMessageFile(layout), {}};
       },
       FindingKind::BadCount, Severity::Damage, 1, 0, true},
      {"text size the file cannot hold",
       [] {
         ForumMessageFileFields layout = forum();
         // The size is refused and the bytes are not there, hence damage. The next case gives the
         // same kind as unusual, because its 65504 bytes are in the file and merely too many to be
         // read.
         layout.forum.messageSize = 70000;
         return Fixture{forumMessageFile(layout), {}};
       },
       FindingKind::TextRefused, Severity::Damage, 1, 0, true},
      {"text too long to be read but there",
       [] { return Fixture{forumMessageFile(forum(std::string(65504, 'a'))), {}}; },
       FindingKind::TextRefused, Severity::Unusual, 1, 0, false},
      {"empty forum message text",
       [] { return Fixture{forumMessageFile(forum("")), {}}; }, FindingKind::TextEmpty,
       Severity::Unusual, 1, 0, false},

      // Forum thread files.
      {"thread with fewer messages than its header gives",
       [] {
         ThreadFileFields layout = thread(3);
         layout.thread.messageCount = 5;
         // The fourth message is missed where the third ends, which is the end of the file.
         return Fixture{threadFile(layout), threadFile(layout).size()};
       },
       FindingKind::MessageCount, Severity::Damage, 0, 0, true},
      {"thread with more messages than its header gives",
       [] {
         ThreadFileFields layout = thread(3);
         // Three messages against a header that says 2: nothing is missing, so this direction is
         // unusual and not damage.
         layout.thread.messageCount = 2;
         return Fixture{threadFile(layout), {}};
       },
       FindingKind::MessageCount, Severity::Unusual, 0, 0, false},
      {"thread whose last text is cut",
       [] { return Fixture{cut(threadFile(thread(3)), 4), {}}; }, FindingKind::TextShort,
       Severity::Damage, 3, 0, true},
      {"thread that ends inside a message header",
       [] {
         ThreadFileFields layout = thread(3);
         const std::string whole = threadFile(layout);
         // The header still says 3 messages, so the shorter file matches the beginning of the
         // whole one byte for byte. Its size is therefore the place where the third message header
         // starts.
         layout.messages.pop_back();
         const std::string two = threadFile(layout);
         // Twenty bytes reach into the third header without completing it.
         return Fixture{whole.substr(0, two.size() + 20), two.size()};
       },
       FindingKind::HeaderCut, Severity::Damage, 3, 0, true},
      {"thread with bytes behind its last message that form no header",
       [] {
         const std::string file = threadFile(thread(3));
         // In a thread another message could follow, so the extra bytes are tried as a header and
         // give NoHeader, where a single-message file gives TrailingBytes.
         return Fixture{file + "trailing bytes that are no record\n", file.size()};
       },
       FindingKind::NoHeader, Severity::Damage, 0, 0, true},
      {"NUL inside the text of a thread's message",
       [] {
         ThreadFileFields layout = thread(3);
         // Index 1 is the second message, which the finding numbers 2. The length is 3 bytes, the
         // NUL, 6 bytes and the line end: 12.
         layout.messages[1].text = std::string("Cut\0short.\r\n", 12);
         return Fixture{threadFile(layout), {}};
       },
       FindingKind::TextNul, Severity::Damage, 2, 0, true},
      {"thread message size past the end of the file",
       [] {
         ThreadFileFields layout = thread(3);
         layout.messages[2].messageSize = 65535;
         return Fixture{threadFile(layout), {}};
       },
       FindingKind::TextRefused, Severity::Damage, 3, 0, true},
      {"thread message whose receipt date is no date",
       [] {
         ThreadFileFields layout = thread(3);
         // The day, 1 January, is real; the 61 in the time part alone makes this no date.
         layout.messages[1].receiptDate = DateStamp{0, 61, 0, 1, 1, 25};
         return Fixture{threadFile(layout), {}};
       },
       FindingKind::BadDate, Severity::Unusual, 2, 0, false},

      // News stories.
      {"story body longer than the story",
       [] {
         NewsStoryFileFields layout;
         // One byte more than the text has is already enough to be damage.
         layout.bodyLength = static_cast<std::uint32_t>(layout.text.size() + 1);
         return Fixture{storyFile(layout), {}};
       },
       FindingKind::BodyLength, Severity::Damage, 1, 0, true},
      {"story body shorter than the story size",
       [] {
         NewsStoryFileFields layout;
         // Here the story size is raised and the body length left alone, so the text is complete
         // and the mismatch is only unusual.
         layout.story.storySize = static_cast<std::uint32_t>(layout.text.size() + 10);
         return Fixture{storyFile(layout), {}};
       },
       FindingKind::BodyLength, Severity::Unusual, 1, 0, false},
      {"story cut inside its body length",
       [] {
         NewsStoryFileFields layout;
         // Removes the whole text and the last 2 bytes of the body length in front of it. The
         // finding names message 1, not 0, because it lies beyond the common header.
         return Fixture{cut(storyFile(layout), layout.text.size() + 2), {}};
       },
       FindingKind::HeaderCut, Severity::Damage, 1, 0, true},
      {"bytes after a story's text",
       [] { return Fixture{storyFile(NewsStoryFileFields{}) + "x", {}}; },
       FindingKind::TrailingBytes, Severity::Damage, 1, 0, true},

      // Display articles.
      {"article shorter than its presentation size",
       [] {
         ArticleFileFields layout;
         layout.presentationSize = 100;
         return Fixture{articleFile(layout), {}};
       },
       FindingKind::TextShort, Severity::Damage, 1, 0, true},
      {"bytes after an article's text",
       [] { return Fixture{articleFile(ArticleFileFields{}) + "more", {}}; },
       FindingKind::TrailingBytes, Severity::Damage, 1, 0, true},

      // E-mail.
      {"e-mail text area shorter than the item sizes",
       [] { return Fixture{cut(emailFile(twoTextItems("First.\r\n", "Second.\r\n")), 3), {}}; },
       FindingKind::ItemSizes, Severity::Damage, 1, 2, true},
      {"e-mail with bytes after its last text",
       [] {
         const std::string file = emailFile(twoTextItems("First.\r\n", "Second.\r\n"));
         // The bytes follow the last item's text but are charged to the message, so the item is 0.
         return Fixture{file + "junk", file.size()};
       },
       FindingKind::TrailingBytes, Severity::Damage, 1, 0, true},
      {"lone item whose size is not its text's",
       [] {
         EmailFileFields layout;
         // With a single item the wrong size does no harm to the text, so it is unusual; an area
         // too short for the sizes of two items is damage.
         layout.email.items[0].itemSize = 3;
         return Fixture{emailFile(layout), {}};
       },
       FindingKind::ItemSizes, Severity::Unusual, 1, 1, false},
      {"lone item with a text area longer than is read",
       [] {
         EmailFileFields layout;
         layout.text = std::string(70000, 'a');
         // Size and text agree on 70000 bytes, so that the reading limit is the one thing left to
         // note.
         layout.email.items[0].itemSize = 70000;
         return Fixture{emailFile(layout), {}};
       },
       FindingKind::TextLimit, Severity::Unusual, 1, 1, false},
      {"NUL inside an e-mail text",
       [] {
         EmailFileFields layout = twoTextItems(std::string("Fir\0st.\r\n", 9), "Second.\r\n");
         return Fixture{emailFile(layout), {}};
       },
       FindingKind::TextNul, Severity::Damage, 1, 1, true},
      {"item that names a file and leaves nothing for the next",
       [] {
         EmailFileFields layout = twoTextItems("First.\r\n", "Second.\r\n");
         // The change is made to the first item, yet the finding falls on the second, which is
         // left without text.
         layout.email.items[0].fileName = "NOTE.TXT";
         return Fixture{emailFile(layout), {}};
       },
       FindingKind::ItemSizes, Severity::Unusual, 1, 2, false},
      {"e-mail header length past the end of the file",
       [] {
         EmailFileFields layout;
         layout.email.recordLength = 5000;
         return Fixture{emailFile(layout), {}};
       },
       FindingKind::RecordPastEnd, Severity::Damage, 1, 0, true},
      {"more primary recipients than are read",
       [] {
         EmailFileFields layout;
         // The recipients are really written, so the list is whole and merely longer than what is
         // read.
         layout.message.primary.assign(127, RecipientFields{});
         return Fixture{emailFile(layout), {}};
       },
       FindingKind::ListTooLong, Severity::Unusual, 1, 0, false},
      {"e-mail release date that is no date",
       [] {
         EmailFileFields layout;
         layout.email.releaseDate = DateStamp{};
         return Fixture{emailFile(layout), {}};
       },
       FindingKind::BadDate, Severity::Unusual, 1, 0, false},
      {"e-mail without items but with a text area",
       [] {
         EmailFileFields layout;
         // The default text stays in the layout, so the file ends with a text area that no item
         // claims.
         layout.email.items.clear();
         return Fixture{emailFile(layout), {}};
       },
       FindingKind::TrailingBytes, Severity::Damage, 1, 0, true},
  };
  return table;
}

TEST(Findings, EachDamagedOrUnusualFileGivesItsFinding) {
  TempDir dir;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const Fixture fixture = c.make();
    const std::string path = dir.write("case", fixture.bytes);
    Probe probe(TextDemand::All, true);
    readInto(path, probe);
    // Searches for the expected finding among all that were given, as a damaged file may give
    // others besides. The offset is left out of the match so that a wrong one is reported on its
    // own below.
    const auto found = std::find_if(probe.findings.begin(), probe.findings.end(), [&](const Finding& f) {
      return f.kind == c.kind && f.severity == c.severity && f.message == c.message &&
             f.item == c.item;
    });
    // This has to be an ASSERT, because the iterator is dereferenced next. A failure ends the
    // test, so the later rows are not run.
    ASSERT_NE(found, probe.findings.end()) << describeAll(probe.findings);
    if (fixture.offset) {
      EXPECT_EQ(found->offset, *fixture.offset) << describeAll(probe.findings);
    }
    EXPECT_FALSE(found->text.empty());
    // Also guards the unusual rows: if such a file gave an additional finding of damage, the
    // search above would still succeed and this check would fail.
    EXPECT_EQ(probe.damaged, c.damaged) << describeAll(probe.findings);
  }
}

// Noting only looks: with findings collected, whatever the texts asked for,
// the records handed on and the status are those of a run without, and the
// findings are the same whatever texts the sinks ask for.
TEST(Findings, NotingChangesNothingHandedOnAndSeesAllWhateverIsAsked) {
  TempDir dir;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write("case", c.make().bytes);
    // Starts anew for each row and is filled by the first demand, TextDemand::All. Being optional,
    // it tells "not yet set" from "no findings".
    std::optional<std::string> findingsOfAll;
    for (TextDemand demand : {TextDemand::All, TextDemand::First, TextDemand::None}) {
      // Both probes ask for the same texts, since the records contain them and would differ for
      // that reason alone.
      Probe plain(demand, false);
      Probe noting(demand, true);
      readInto(path, plain);
      readInto(path, noting);
      EXPECT_EQ(noting.records, plain.records);
      EXPECT_EQ(noting.status, plain.status);
      EXPECT_TRUE(plain.findings.empty());
      const std::string seen = describeAll(noting.findings);
      if (!findingsOfAll) findingsOfAll = seen;
      EXPECT_EQ(seen, *findingsOfAll);
    }
  }
}

// The property that matters most: a file cut at any byte is damaged, the
// whole file is not.
void expectEveryCutDamaged(const std::string& bytes, const TempDir& dir) {
  // The uncut file is read first as a control; without it, a reader that called everything damaged
  // would pass the loop. Asking for no texts shows that damage in a text is noticed even when no
  // sink wants it.
  Probe whole(TextDemand::None, true);
  readInto(dir.write("whole", bytes), whole);
  EXPECT_FALSE(whole.damaged) << describeAll(whole.findings);
  EXPECT_EQ(whole.status, STATUS_OK);
  // Runs from the empty file to one byte short of the whole. A file of n bytes is written and read
  // n times, so the samples should stay small.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    Probe probe(TextDemand::None, true);
    readInto(dir.write("cut", bytes.substr(0, length)), probe);
    EXPECT_TRUE(probe.damaged) << "cut to " << length << " of " << bytes.size() << " bytes\n"
                               << describeAll(probe.findings);
  }
}

TEST(Findings, EverySampleFileCutAtAnyByteIsDamaged) {
  TempDir samples;
  // The loop below reads these files by name, so nothing can be checked if writing them fails.
  ASSERT_TRUE(writeExamples(samples.path()));
  TempDir work;
  for (const char* name : {"ARTICLE.ART", "FORUM.MSG", "MAIL.MSG", "NEWS.STY", "THREAD.THR"}) {
    SCOPED_TRACE(name);
    const std::string bytes = test::readFile(samples.file(name));
    // An empty sample would leave the loop over the cuts with nothing to do.
    ASSERT_FALSE(bytes.empty());
    expectEveryCutDamaged(bytes, work);
  }
}

TEST(Findings, AThreadOfSeveralMessagesCutAtAnyByteIsDamaged) {
  // A cut exactly between two messages leaves nothing but whole messages, so the count of 4 in the
  // header is what can show that some are missing.
  ThreadFileFields layout = thread(4);
  layout.messages[2].text.clear();  // a message without text ends nowhere else
  // Gives the last header another length than the ones before it, and more places to be cut.
  layout.messages[3].authorName = "A longer name of an author";
  TempDir work;
  expectEveryCutDamaged(threadFile(layout), work);
}

// A read that fails with an error is no finding, but the check must not
// call the file whole: /proc/self/mem gives EIO at offset 0.
TEST(Findings, AReadErrorIsNotedApart) {
  InputStream in;
  if (!in.open("/proc/self/mem")) GTEST_SKIP() << "cannot exist here: no /proc/self/mem";
  Findings findings;
  WorkBuffer text;
  // The failure shows in the returned status and in readFailed(), and adds nothing to the list.
  EXPECT_EQ(loadMessageBody(text, 100, in, false, &findings), STATUS_BODY_ERROR);
  EXPECT_TRUE(findings.readFailed());
  EXPECT_TRUE(findings.list().empty());
  // Since damaged() stays false here, whoever wants to call a file whole must ask readFailed() as
  // well.
  EXPECT_FALSE(findings.damaged());
}

TEST(Findings, AreKeptUpToABoundAndCountedBeyond) {
  Findings findings;
  for (int i = 0; i < 200; ++i) findings.unusual(FindingKind::BadDate, 0, "date");
  // Comes last on purpose, when the bound has long been reached: damage must still be kept then.
  findings.damage(FindingKind::TextShort, 7, "cut");
  // The one above the bound is the damage. Of the 200 unusual findings kKeep are kept and the
  // others only counted, which needs kKeep to be below 200.
  EXPECT_EQ(findings.list().size(), Findings::kKeep + 1);
  EXPECT_EQ(findings.dropped(), 200 - Findings::kKeep);
  EXPECT_TRUE(findings.damaged());
  // The summary passes over the unusual findings, though they came first, and gives the place and
  // text of the damage.
  EXPECT_EQ(findings.damageSummary(), "offset 7: cut");
}

}  // namespace
}  // namespace fileclerk
