// A whole run: exit statuses and their messages, status lines, the output
// file (kept, appended to, deleted when empty, never a device or an input),
// write errors, and the work buffers.
#include "driver/driver.h"

#include <gtest/gtest.h>

#include "driver/command_line.h"
#include "support/test_support.h"
#include "views/report_template.h"
#include "writer/cabinet_writer.h"
#include "writer/email_writer.h"
#include "writer/forum_message_writer.h"
#include "writer/story_writer.h"
#include "writer/thread_writer.h"

namespace fileclerk {
namespace {

using test::runFileclerk;
using test::TempDir;

// A valid display article: a common header and its text.
std::string articleBytes(const std::string& text = "Some text.") {
  writer::CommonHeaderFields layout;
  layout.fileType = FILE_DISPLAY_ARTICLE;
  // The header states the length of the text that follows it, so it is taken from the text itself;
  // a fixed number would be wrong as soon as a caller passes another text.
  layout.presentationSize = static_cast<std::uint32_t>(text.size());
  writer::ByteWriter w;
  writer::writeCommonHeader(w, layout);
  w.bytes(text);
  return w.str();
}

// The first ten bytes of a file and no more: six of signature, one zero byte, a 16-bit zero and
// the type. The tests use it for files that begin like a cabinet file but cannot be converted.
std::string typedHeader(std::uint8_t type) {
  writer::ByteWriter w;
  w.bytes("VIS000").u8(0).le16(0).u8(type);
  return w.str();
}

// The 14 column names with their line break. The tests look for this string at the start of the
// output and again behind it, to see that it is written once.
const std::string kDbHeader =
    "\"File\",\"Type\",\"Forum\",\"Section\",\"Message ID\",\"Parent ID\",\"Subject\",\"To\","
    "\"To ID\",\"From\",\"From ID\",\"Creation Date\",\"Creation Time\",\"Message Body\"\n";

TEST(Run, UsageHelpVersionAndBadOptions) {
  // A run without arguments prints the same text as --help but ends with 99 instead of 0, so a
  // script can tell that nothing was asked for.
  auto none = runFileclerk({});
  EXPECT_EQ(none.status, 99);
  EXPECT_EQ(none.out, usageText());
  EXPECT_EQ(none.err, "");

  // "nothing" is no file here. Help is settled before files are looked for, so it causes no status
  // line and no error.
  auto help = runFileclerk({"--help", "nothing"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, usageText());

  auto version = runFileclerk({"-V"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "fileclerk 1.0.0\n");

  TempDir dir;
  auto bad = runFileclerk({"x.msg", "--frobnicate", "/O:" + dir.file("out.txt")});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "\nError: Unknown option '--frobnicate'. Use --help for the usage.\n");
  // The bad option comes before /O: in the arguments, and the run has to end without having opened
  // the output.
  EXPECT_FALSE(test::fileExists(dir.file("out.txt")));
}

TEST(Run, NoFileNameCreatesNoOutputFile) {
  TempDir dir;
  // Both switches and the output name are valid, so the run gets past the parser and fails for
  // want of a file, with status 4 and not 2.
  auto r = runFileclerk({"/NOH", "/NOM", "/O:" + dir.file("out.txt")});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "\nError: No filename given.\n");
  EXPECT_FALSE(test::fileExists(dir.file("out.txt")));
}

TEST(Run, OutputFileThatCannotBeCreated) {
  TempDir dir;
  dir.write("a.art", articleBytes());
  // The empty name is what a bare "/O:" gives. It has to fail like a path in a folder that does
  // not exist, and must not fall back to the screen.
  for (const std::string& name : {std::string(), dir.file("no/such/dir/out.txt")}) {
    auto r = runFileclerk({dir.file("a.art"), "/O:" + name});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.err, "\nError: Specified output file cannot be created.\n");
    EXPECT_EQ(r.out, "");
  }
}

TEST(Run, StatusLinesWithMarginAndTheTwelveColumnName) {
  TempDir dir;
  // Five bytes, one short of the six-byte signature, so the file ends before it can be recognized.
  dir.write("SHORT.MSG", "VIS00");
  dir.write("type4.msg", typedHeader(4));
  dir.write("type255.msg", typedHeader(255));
  dir.write("averyveryverylongname.msg", typedHeader(9));
  // The pattern is matched without regard to case and its files come sorted with capitals first.
  // type255.msg is met twice, through the pattern and by name, and so gets two lines. A type byte
  // of 255 is reported as "File not found" although the file is there. Names are padded to 12
  // columns and longer ones are not cut: the 25 characters of averyveryverylongname.msg are shown
  // in full.
  auto r = runFileclerk({"/M:5", "*.MSG", "nomatch*.xyz", "type255.msg", "a*ng*"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "     SHORT.MSG    - Error: Invalid file format\n"
            "     averyveryverylongname.msg - Error: Invalid file format\n"
            "     type255.msg  - Error: File not found\n"
            "     type4.msg    - Error: Invalid file format\n"
            "     nomatch*.xyz - Error: File not found\n"
            "     type255.msg  - Error: File not found\n"
            "     averyveryverylongname.msg - Error: Invalid file format\n");
}

TEST(Run, EmptyOutputIsRemovedOnlyWhenThisRunMadeIt) {
  TempDir dir;
  dir.write("bad.msg", "garbage");
  // The steps below share this file and depend on their order: the first must not find it, the
  // second creates it and the next two append to it.
  std::string out = dir.file("out.txt");

  // Made by this run and left empty: removed.
  auto failed = runFileclerk({dir.file("bad.msg"), "/O:" + out});
  EXPECT_EQ(failed.status, 0);
  EXPECT_EQ(failed.err, "bad.msg      - Error: Invalid file format\n");
  EXPECT_FALSE(test::fileExists(out));

  // With /DB the header line is always written, so the file stays; /A onto
  // it writes no second header line, with or without records.
  auto db = runFileclerk({dir.file("bad.msg"), "/DB", "/O:" + out});
  EXPECT_EQ(db.status, 0);
  EXPECT_EQ(test::readFile(out), kDbHeader);
  auto again = runFileclerk({dir.file("bad.msg"), "/DB", "/A", "/O:" + out});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(test::readFile(out), kDbHeader);
  dir.write("a.art", articleBytes());
  auto records = runFileclerk({dir.file("a.art"), "--db", "--append", "-o", out});
  EXPECT_EQ(records.status, 0);
  const std::string appended = test::readFile(out);
  // The quote behind the header line is the start of the first record, so this shows that a record
  // follows directly, without a blank line.
  EXPECT_EQ(appended.rfind(kDbHeader + "\"", 0), 0u) << appended;
  // The search starts at 1 to pass over the header line at position 0; a match would be a second
  // one.
  EXPECT_EQ(appended.find(kDbHeader, 1), std::string::npos) << appended;

  // A file that was there before the run stays, also when the run leaves it
  // empty: appended to with nothing, or emptied without /A.
  const std::string mine = dir.write("mine.txt", "");
  auto nothing = runFileclerk({dir.file("bad.msg"), "/A", "/O:" + mine});
  EXPECT_EQ(nothing.status, 0);
  EXPECT_TRUE(test::fileExists(mine));
  const std::string kept = dir.write("kept.txt", "old\n");
  auto emptied = runFileclerk({dir.file("bad.msg"), "/O:" + kept});
  EXPECT_EQ(emptied.status, 0);
  EXPECT_TRUE(test::fileExists(kept));
  // The old line must be gone: without /A the file is emptied when it is opened, even if nothing
  // is written afterwards.
  EXPECT_EQ(test::readFile(kept), "");
}

TEST(Run, OutputFileThatIsAnInputIsRefusedUntouched) {
  TempDir dir;
  std::string bytes = articleBytes();
  std::string mail = dir.write("MAIL.MSG", bytes);
  // The input is given as a pattern in small letters and the output by its name, so the check has
  // to compare the files that were found and not the arguments.
  auto r = runFileclerk({"*.msg", "/O:MAIL.MSG"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "\nError: Output file is one of the input files.\n");
  // The refusal has to come before the output is opened, because opening it without /A would
  // already have emptied the input.
  EXPECT_EQ(test::readFile(mail), bytes);

  // A file of the same name in another folder is fine.
  TempDir other;
  // The input has its full path, while the output name is relative and belongs to the folder of
  // this run.
  auto ok = runFileclerk({mail, "/DB", "/O:MAIL.MSG"}, other.path());
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(test::readFile(mail), bytes);
  EXPECT_EQ(test::readFile(other.file("MAIL.MSG")).rfind(kDbHeader, 0), 0u);
}

// Two exports that would write one file are refused before either is
// opened: the file that is there stays as it was, and none is made.
TEST(Run, TwoExportsOfOneFileAreRefusedBeforeEitherIsOpened) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* existing;  // the file that is there before the run, or nullptr
  };
  const Case cases[] = {
      {"database and output", {"--sqlite=out.db", "--json", "-o", "out.db"}, "out.db"},
      {"database and output, by two names", {"--sqlite=out.db", "--json", "-o", "./out.db"},
       nullptr},
      {"mailbox and database", {"--mbox=a.mbox", "--sqlite=a.mbox"}, "a.mbox"},
      {"mailbox and output", {"--mbox=a.mbox", "--json", "/O:sub/../a.mbox"}, nullptr},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // The folder has to exist for "sub/../a.mbox" to lead back to the same place as "a.mbox".
    test::makeFolder(dir.file("sub"));
    dir.write("MAIL.MSG", articleBytes());
    const std::string before = "what the user had\n";
    if (c.existing != nullptr) dir.write(c.existing, before);
    std::vector<std::string> args{"MAIL.MSG"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = runFileclerk(args, dir.path());
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, "\nError: Specified output file cannot be created.\n") << c.what;
    // Both names are checked in each case, so a file that one of the exports made before the
    // refusal is found too.
    for (const char* name : {"out.db", "a.mbox"}) {
      if (c.existing != nullptr && std::string(name) == c.existing) {
        EXPECT_EQ(test::readFile(dir.file(name)), before) << c.what;
      } else {
        EXPECT_FALSE(test::fileExists(dir.file(name))) << c.what << ": " << name;
      }
    }
  }
}

TEST(Run, WrapAndExportDecideTheLayoutAndMaxHeaderOverridesNoHeader) {
  TempDir dir;
  dir.write("a.art", articleBytes());
  dir.write("bad.msg", "garbage");
  // The opening rule is one shorter than the line length and stands behind the margin: /M:5 with
  // /L:65 gives five blanks and 64 signs, the default of 80 gives 79 signs.
  struct Case {
    std::vector<std::string> switches;
    std::string firstLine;  // the opening rule of the report
  } rules[] = {
      {{"/M:5", "/L:65"}, std::string(5, ' ') + std::string(64, '=')},
      // Without wrapping: margin 0 and line length 80, whatever was asked.
      {{"/NOW", "/M:5", "/L:65"}, std::string(79, '=')},
      {{"/L:100", "/NOW"}, std::string(79, '=')},
  };
  for (const Case& c : rules) {
    std::vector<std::string> args = {"a.art", "/ANSI"};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    auto r = runFileclerk(args, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.firstLine) << c.switches.front();
  }

  // An export has no margin, also on its status lines.
  auto db = runFileclerk({"bad.msg", "/DB", "/M:5"}, dir.path());
  EXPECT_EQ(db.err, "bad.msg      - Error: Invalid file format\n");

  // /MAXH brings back the header that /NOH took away, in either order.
  for (const auto& order : {std::vector<std::string>{"/NOH", "/MAXH"}, {"/MAXH", "/NOH"}}) {
    std::vector<std::string> args = {"a.art", "/ANSI"};
    args.insert(args.end(), order.begin(), order.end());
    auto r = runFileclerk(args, dir.path());
    EXPECT_NE(r.out.find("Presentation Size"), std::string::npos) << order.front();
  }
  // This is the counterpart to the loop above: with /NOH alone the words have to be missing,
  // otherwise finding them there would prove nothing about /MAXH.
  auto noHeader = runFileclerk({"a.art", "/ANSI", "/NOH"}, dir.path());
  EXPECT_EQ(noHeader.out.find("Presentation Size"), std::string::npos);
}

// One file of each kind and one that is none, exported by the program with
// /DB /ISO: the header line, every record with its date as YYYY-MM-DD (also
// past 1999), the status line of the bad file, and exit status 0.
TEST(Run, ExportWithIsoDatesOfEveryKind) {
  TempDir dir;
  writer::ArticleFileFields article;
  article.common.subject = "Rules";
  article.common.serviceName = "Sailing Forum";
  article.common.creationDate = writer::makeStamp(1995, 5, 2, 10, 0, 0);
  article.text = "Be kind.";
  dir.write("A.ART", writer::articleFile(article));

  writer::NewsStoryFileFields story;
  story.common.creatorName = "News Desk";
  // The title holds the single byte E9, and the expected record holds the same letter in UTF-8, so
  // the row also covers the conversion of text.
  story.story.title = "Caf\xE9 opens";
  story.story.creationDate = writer::makeStamp(2003, 11, 9, 6, 5, 4);
  story.text = "Today.";
  dir.write("B.STY", writer::storyFile(story));

  writer::ForumMessageFileFields message;
  message.common.creationDate = writer::makeStamp(1999, 12, 31, 23, 59, 59);
  message.message.subject = "Teak";
  message.message.authorName = "Jo";
  message.message.authorAddress = "71234,567";
  message.message.recipientName = "Sam";
  message.message.recipientAddress = "70000,2";
  message.forum.sectionName = "Boats";
  message.forum.forumName = "Sailing";
  message.text = "Oil it.";
  dir.write("C.MSG", writer::forumMessageFile(message));

  writer::ThreadFileFields thread;
  thread.thread.forumName = "Sailing";
  thread.thread.sectionName = "Boats";
  thread.thread.subject = "Masts";
  writer::ThreadMessageFields first;
  first.messageId = 7;
  first.creationDate = writer::makeStamp(2000, 1, 1, 0, 0, 1);
  first.authorName = "Ann";
  first.authorAddress = "1,1";
  first.recipientName = "All";
  first.recipientAddress = "ALL";
  first.text = "Wood?";
  // The reply starts as a copy, so what is not set again, such as the address of the author, is
  // the same in both records. Its parent 7 is the number of the first message, whose own parent is
  // expected as 0.
  writer::ThreadMessageFields reply = first;
  reply.messageId = 8;
  reply.parentId = 7;
  reply.creationDate = writer::makeStamp(2000, 2, 29, 12, 0, 0);
  reply.authorName = "Ben";
  reply.recipientName = "Ann";
  reply.recipientAddress = "1,1";
  reply.text = "Alloy.";
  thread.messages = {first, reply};
  dir.write("D.THR", writer::threadFile(thread));

  writer::EmailFileFields mail;
  mail.common.subject = "Hello";
  mail.message.creationDate = writer::makeStamp(1994, 3, 4, 10, 11, 12);
  mail.message.authorName = "Eve";
  mail.message.authorAddress = "70000,5";
  // The export writes one record for each recipient, the primary one first and then the copy. The
  // text is expected in the first record only; the second ends with an empty field.
  mail.message.primary = {{"Fay", "70000,6", 0}};
  mail.email.copies = {{"Gus", "70000,7", 0}};
  mail.email.items = {writer::textItem("Hi.")};
  mail.text = "Hi.";
  dir.write("E.MSG", writer::emailFile(mail));
  dir.write("F.MSG", "no cabinet file");

  const test::RunOutcome run = runFileclerk(
      {"/DB", "/ISO", "A.ART", "B.STY", "C.MSG", "D.THR", "E.MSG", "F.MSG"}, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "F.MSG        - Error: Invalid file format\n");
  // The text starts directly behind the opening parenthesis and ends with a line break, so it can
  // follow the header line without a blank line between them. The records stand in the order of
  // the arguments.
  constexpr std::string_view records =
      R"("A.ART","Display article","","","","","Rules","","","Sailing Forum","","1995-05-02","10:00:00","Be kind."
"B.STY","News story","","","","","Café opens","","","News Desk","","2003-11-09","06:05:04","Today."
"C.MSG","Forum message","Sailing","Boats","","","Teak","Sam","70000,2","Jo","71234,567","1999-12-31","23:59:59","Oil it."
"D.THR","Forum thread","Sailing","Boats","7","0","Masts","All","ALL","Ann","1,1","2000-01-01","00:00:01","Wood?"
"D.THR","Forum thread","Sailing","Boats","8","7","Masts","Ann","1,1","Ben","1,1","2000-02-29","12:00:00","Alloy."
"E.MSG","E-Mail","","","","","Hello","Fay","70000,6","Eve","70000,5","1994-03-04","10:11:12","Hi."
"E.MSG","E-Mail","","","","","Hello","Gus","70000,7","Eve","70000,5","1994-03-04","10:11:12",""
)";
  EXPECT_REPORT(run.out, kDbHeader + test::expand(records, test::kUtf8, ""), "/DB /ISO");
}

TEST(Run, EveryFileFailingStillEndsWithZeroAndTwoArgumentsHandleAFileTwice) {
  TempDir dir;
  dir.write("x.msg", typedHeader(4));
  // X.MSG finds the file although the case differs, and the status line shows the name that the
  // file has on the disk.
  auto r = runFileclerk({"x.msg", "X.MSG"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "x.msg        - Error: Invalid file format\n"
            "x.msg        - Error: Invalid file format\n");
}

TEST(WorkBuffers, AllOrNothing) {
  WorkBuffers buffers;
  EXPECT_EQ(allocWorkBuffers(buffers), RUN_OK);
  EXPECT_TRUE(buffers.allocated);
  EXPECT_GE(buffers.texts.capacity(), WORK_BUFFER_SIZE);
  freeWorkBuffers(buffers);
  EXPECT_FALSE(buffers.allocated);

  // The second of the two failing releases the first again.
  static int calls;
  calls = 0;
  // The first call counts 1 and reserves; the second counts 2 and fails without reserving
  // anything.
  auto secondFails = [](WorkBuffer& b) { return ++calls != 2 && reserveWorkBuffer(b); };
  WorkBuffers partial;
  EXPECT_EQ(allocWorkBuffers(partial, secondFails), RUN_NO_MEMORY);
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(partial.allocated);
  // The comparison is with a new buffer and not with zero, since an empty one may have some
  // capacity of its own.
  EXPECT_EQ(partial.text.capacity(), WorkBuffer().capacity());
  EXPECT_STREQ(runResultMessage(RUN_NO_MEMORY), "\nError: Not enough main memory available.\n");
}

TEST(FileStatusMessage, Table) {
  EXPECT_STREQ(fileStatusMessage(0), "OK.");
  EXPECT_STREQ(fileStatusMessage(103), "Error opening file");
  EXPECT_STREQ(fileStatusMessage(104), "Error reading message header");
  EXPECT_STREQ(fileStatusMessage(105), "Error reading message body");
  // A code that is not in the table still gives a text and not a null pointer, so a caller can
  // print the result as it is.
  EXPECT_STREQ(fileStatusMessage(42), "Unknown error code !!!");
}

}  // namespace
}  // namespace fileclerk
