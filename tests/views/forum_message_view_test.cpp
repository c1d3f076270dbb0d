// The forum message view: the whole short report, full dump and export
// record in every output mode, the place shown with and without a forum
// name, and what stays written on each failure.
#include "views/forum_message_view.h"

#include <gtest/gtest.h>

#include "views/report_template.h"
#include "writer/forum_message_writer.h"

namespace fileclerk {
namespace {

constexpr FileType kKind = FILE_FORUM_MESSAGE;

using test::expand;
using test::OutputMode;
using test::runView;
using writer::ForumMessageFileFields;

// A message with forum name and flags word. The common header and the
// message header carry different subjects and dates, to show which one each
// line takes.
ForumMessageFileFields sampleMessage() {
  ForumMessageFileFields layout;
  layout.common.subject = "Common subject";
  layout.common.creatorName = "Jos\xE9 Alvarez";
  layout.common.creatorAddress = "71234,567";
  layout.common.serviceName = "Online Service";
  layout.common.creationDate = writer::makeStamp(1995, 6, 14, 19, 20, 44);
  layout.common.receiptDate = writer::makeStamp(1995, 6, 15, 7, 2, 9);
  layout.common.presentationSize = 0x80000000u | 52;
  layout.message.creationDate = writer::makeStamp(1995, 6, 13, 10, 0, 0);
  layout.message.receiptDate = writer::makeStamp(1995, 6, 13, 10, 0, 30);
  layout.message.subject = "Teak deck";
  layout.message.authorName = "Jos\xE9 Alvarez";
  layout.message.authorAddress = "71234,567";
  layout.message.recipientName = "Sam Archer";
  // 44 characters: too long to stand beside the name.
  layout.message.recipientAddress = "INTERNET:sam.archer@harbour-boatyard.example";
  layout.message.options = 0x00ABCDEF;
  layout.message.flags = 0x0001;
  layout.forum.messageId = 0x0004D2B4;
  layout.forum.parentId = 0x0004D2A9;
  layout.forum.nextSiblingId = 0;
  layout.forum.firstChildId = 0xFFFFFFFFu;
  layout.forum.replyCount = 2;
  layout.forum.sectionId = 4;
  layout.forum.sectionName = "Wooden Boats";
  layout.forum.serviceName = "Online Service";
  layout.forum.messageFlags = 0x0A;
  layout.forum.threadId = 0x0004D2A1;
  layout.forum.forumName = "Sailing Forum";
  layout.text =
      "Scrub it with \"salt\"\r\n"
      "water, Sam.\r\n"
      "\r\n"
      "Jos\xE9\r\n";
  return layout;
}

// The name column of the "To" line keeps its trailing blanks.
constexpr std::string_view kShortReport = R"({=}

File       : '{path}'
Type       : Forum message file

Forum      : Sailing Forum
Section    : Wooden Boats
Subject    : Teak deck

To         : Sam Archer                
             INTERNET:sam.archer@harbour-boatyard.example
From       : José Alvarez                71234,567
Created    : 14-Jun-1995 , 19:20:44
This copy  : 15-Jun-1995 , 07:02:09

{-}

Scrub it with "salt" water, Sam.

José 

{=}
)";

constexpr std::string_view kFullReport = R"({=}

File       : '{path}'
Type       : Forum message file

Common Header info:
File Header        = VIS000
Creation Date      = 14-Jun-1995 , 19:20:44
Receipt  Date      = 15-Jun-1995 , 07:02:09
Presentation Size  = 52
'Not read'Bit      = 1
Subject            = Common subject
Creator Name       = José Alvarez
Creator Address    = 71234,567
Service Name       = Online Service

Common Message Header info:
Creation Date      = 13-Jun-1995 , 10:00:00
Receipt  Date      = 13-Jun-1995 , 10:00:30
Subject            = Teak deck
Author Name        = José Alvarez
Author Address     = 71234,567
Recipient Name     = Sam Archer
Recipient Address  = INTERNET:sam.archer@harbour-boatyard.example
Options            = 00ABCDEF
Flags              = 0001

Forum Message Header info:
This Message ID    = 0004D2B4 = 316084
Parent ID          = 0004D2A9 = 316073
Next Sibling ID    = 00000000 = 0
First Child ID     = FFFFFFFF = 4294967295
Number of Replies  = 2
Section Name       = Wooden Boats, ID = 4
Service Name       = Online Service
Forum Name         = Sailing Forum
Flags              = 0A
Thread ID          = 0004D2A1 = 316065
Message Size       = 43

{-}

Scrub it with "salt" water, Sam.

José 

{=}
)";

// The id columns stay empty although the file carries both ids; the date is
// the common header's.
constexpr std::string_view kRecord =
    R"("{path}","Forum message","Sailing Forum","Wooden Boats","","","Teak deck","Sam Archer","INTERNET:sam.archer@harbour-boatyard.example","José Alvarez","71234,567","06/14/95","19:20:44","Scrub it with ""salt"" water, Sam.

José "
)";

TEST(ForumMessageView, WholeReportsAndRecordInEveryMode) {
  test::TempDir dir;
  const std::string path = dir.write("FORUM.MSG", writer::forumMessageFile(sampleMessage()));
  test::expectWholeReportsInEveryMode(kKind, path, kShortReport, kFullReport, kRecord);
}

// The rows of the message in the database, with its forum name and, below,
// without one: then the service is the place.
constexpr std::string_view kRows = R"(files: id=1 path='{path}' canonical_path='{canonical}' kind='Forum message' size={size} modified='1995-07-01 12:00:00' modified_ns=804600000000000000 sha256='{sha256}' written_by='{written_by}' status=0 status_text='OK.' damage=NULL
messages: id=1 file_id=1 position=1 forum='Sailing Forum' section='Wooden Boats' message_id=316084 parent_id=316073 subject='Teak deck' from_name='José Alvarez' from_id='71234,567' created='1995-06-14 19:20:44' received='1995-06-15 07:02:09' reply_count=2 body='Scrub it with "salt" water, Sam.\n\nJosé ' thread_id=316065
recipients: message=1 position=1 kind='to' name='Sam Archer' address='INTERNET:sam.archer@harbour-boatyard.example'
)";
constexpr std::string_view kRowsWithoutForumName = R"(files: id=1 path='{path}' canonical_path='{canonical}' kind='Forum message' size={size} modified='1995-07-01 12:00:00' modified_ns=804600000000000000 sha256='{sha256}' written_by='{written_by}' status=0 status_text='OK.' damage=NULL
messages: id=1 file_id=1 position=1 forum='Online Service' section='Wooden Boats' message_id=316084 parent_id=316073 subject='Teak deck' from_name='José Alvarez' from_id='71234,567' created='1995-06-14 19:20:44' received='1995-06-15 07:02:09' reply_count=2 body='Scrub it with "salt" water, Sam.\n\nJosé ' thread_id=316065
recipients: message=1 position=1 kind='to' name='Sam Archer' address='INTERNET:sam.archer@harbour-boatyard.example'
)";

TEST(ForumMessageView, DatabaseRows) {
  test::TempDir dir;
  const std::string path = dir.write("FORUM.MSG", writer::forumMessageFile(sampleMessage()));
  test::expectDatabaseRows(kKind, path, kRows, "with forum name");

  ForumMessageFileFields layout = sampleMessage();
  layout.forum.forumName.reset();
  const std::string without = dir.write("PLACE.MSG", writer::forumMessageFile(layout));
  test::expectDatabaseRows(kKind, without, kRowsWithoutForumName, "without forum name");
}

// Without a forum name the service names the place, in the short header
// and in the Forum column, and the full dump has no forum name line; without
// the flags word it has no four-digit Flags line.
TEST(ForumMessageView, WithoutForumNameAndFlags) {
  ForumMessageFileFields layout = sampleMessage();
  layout.forum.forumName.reset();
  layout.message.flags.reset();
  layout.message.recipientAddress = "70000,2";
  test::TempDir dir;
  const std::string path = dir.write("FORUM.MSG", writer::forumMessageFile(layout));

  constexpr std::string_view shortHeader = R"({=}

File       : '{path}'
Type       : Forum message file

Service    : Online Service
Section    : Wooden Boats
Subject    : Teak deck

To         : Sam Archer                  70000,2
From       : José Alvarez                71234,567
Created    : 14-Jun-1995 , 19:20:44
This copy  : 15-Jun-1995 , 07:02:09

{=}
)";
  constexpr std::string_view fullHeader = R"({=}

File       : '{path}'
Type       : Forum message file

Common Header info:
File Header        = VIS000
Creation Date      = 14-Jun-1995 , 19:20:44
Receipt  Date      = 15-Jun-1995 , 07:02:09
Presentation Size  = 52
'Not read'Bit      = 1
Subject            = Common subject
Creator Name       = José Alvarez
Creator Address    = 71234,567
Service Name       = Online Service

Common Message Header info:
Creation Date      = 13-Jun-1995 , 10:00:00
Receipt  Date      = 13-Jun-1995 , 10:00:30
Subject            = Teak deck
Author Name        = José Alvarez
Author Address     = 71234,567
Recipient Name     = Sam Archer
Recipient Address  = 70000,2
Options            = 00ABCDEF

Forum Message Header info:
This Message ID    = 0004D2B4 = 316084
Parent ID          = 0004D2A9 = 316073
Next Sibling ID    = 00000000 = 0
First Child ID     = FFFFFFFF = 4294967295
Number of Replies  = 2
Section Name       = Wooden Boats, ID = 4
Service Name       = Online Service
Flags              = 0A
Thread ID          = 0004D2A1 = 316065
Message Size       = 43

{=}
)";
  constexpr std::string_view record =
      R"("{path}","Forum message","Online Service","Wooden Boats","","","Teak deck","Sam Archer","70000,2","José Alvarez","71234,567","06/14/95","19:20:44","Scrub it with ""salt"" water, Sam.

José "
)";
  struct Case {
    const char* what;
    CommandLine cl;
    std::string_view expected;
  } cases[] = {
      {"short", {.message = false}, shortHeader},
      {"full", {.message = false, .maxHeader = true}, fullHeader},
      {"record", {.csv = true}, record},
  };
  for (const Case& c : cases) {
    for (const OutputMode& mode : {test::kUtf8, test::kCp437}) {
      const test::ViewRun run = runView(kKind, path, test::inMode(mode, c.cl));
      const std::string what = std::string(c.what) + " in " + mode.name;
      EXPECT_EQ(run.status, STATUS_OK) << what;
      EXPECT_REPORT(run.out, expand(c.expected, mode, path), what);
    }
  }
}

TEST(ForumMessageView, SectionNameIsWrittenWholeWithAMargin) {
  ForumMessageFileFields layout = sampleMessage();
  layout.forum.sectionName = std::string(70, 's');
  layout.forum.serviceName = std::string(70, 'v');
  test::TempDir dir;
  const std::string path = dir.write("FORUM.MSG", writer::forumMessageFile(layout));
  const test::ViewRun run =
      runView(kKind, path, {.message = false, .maxHeader = true, .margin = 2});
  EXPECT_EQ(run.status, STATUS_OK);
  // The section name line runs past the line length; the labelled service
  // name line is cut to 79 columns behind the margin.
  EXPECT_NE(run.out.find("\n  Section Name       = " + std::string(70, 's') + ", ID = 4\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\n  Service Name       = " + std::string(58, 'v') + "\n"),
            std::string::npos)
      << run.out;
}

TEST(ForumMessageView, BrokenHeadersWriteNothing) {
  test::TempDir dir;
  const ForumMessageFileFields good = sampleMessage();
  const std::string whole = writer::forumMessageFile(good);
  const std::size_t headersEnd = whole.size() - good.text.size();
  for (std::size_t cut = 0; cut < headersEnd; ++cut) {
    const std::string path = dir.write("CUT.MSG", whole.substr(0, cut));
    for (const CommandLine& cl : {CommandLine{}, CommandLine{.csv = true}}) {
      const test::ViewRun run = runView(kKind, path, cl);
      EXPECT_EQ(run.status, STATUS_HEADER_ERROR) << "cut at " << cut;
      EXPECT_EQ(run.out, "") << "cut at " << cut;
    }
  }

  struct Case {
    const char* what;
    std::string bytes;
  };
  ForumMessageFileFields noRecipient = sampleMessage();
  noRecipient.message.recipientCount = 0;
  ForumMessageFileFields twoRecipients = sampleMessage();
  twoRecipients.message.recipientCount = 2;
  // The forum name is the last field before the text; it announces more
  // bytes than the rest of the file holds.
  ForumMessageFileFields longForumName = sampleMessage();
  longForumName.forum.forumName.reset();
  longForumName.forum.recordLength = 200;
  longForumName.text = std::string("\xF0", 1) + "Sailing Forum";
  const Case cases[] = {
      {"recipient count 0", writer::forumMessageFile(noRecipient)},
      {"recipient count 2", writer::forumMessageFile(twoRecipients)},
      {"forum name past the end of the file", writer::forumMessageFile(longForumName)},
  };
  for (const Case& c : cases) {
    const std::string path = dir.write("BAD.MSG", c.bytes);
    for (const CommandLine& cl : {CommandLine{}, CommandLine{.csv = true}}) {
      const test::ViewRun run = runView(kKind, path, cl);
      EXPECT_EQ(run.status, STATUS_HEADER_ERROR) << c.what;
      EXPECT_EQ(run.out, "") << c.what;
    }
  }

  const test::ViewRun missing = runView(kKind, dir.file("NONE.MSG"));
  EXPECT_EQ(missing.status, STATUS_OPEN_ERROR);
  EXPECT_EQ(missing.out, "");
}

TEST(ForumMessageView, RefusedTextKeepsTheHeaderAndWritesNoRecord) {
  struct Case {
    const char* what;
    std::uint32_t messageSize;
    bool withText;
  } cases[] = {
      {"message size of a whole work buffer", 65504, true},
      {"message size 0", 0, true},
      {"no text in the file", 40, false},
  };
  constexpr std::string_view expected = R"({=}

File       : '{path}'
Type       : Forum message file

Forum      : Sailing Forum
Section    : Wooden Boats
Subject    : Teak deck

To         : Sam Archer                
             INTERNET:sam.archer@harbour-boatyard.example
From       : José Alvarez                71234,567
Created    : 14-Jun-1995 , 19:20:44
This copy  : 15-Jun-1995 , 07:02:09

{=}
)";
  test::TempDir dir;
  for (const Case& c : cases) {
    ForumMessageFileFields layout = sampleMessage();
    layout.forum.messageSize = c.messageSize;
    if (!c.withText) layout.text.clear();
    const std::string path = dir.write("BAD.MSG", writer::forumMessageFile(layout));

    const test::ViewRun report = runView(kKind, path);
    EXPECT_EQ(report.status, STATUS_BODY_ERROR) << c.what;
    EXPECT_REPORT(report.out, expand(expected, test::kUtf8, path), c.what);

    const test::ViewRun record = runView(kKind, path, {.csv = true});
    EXPECT_EQ(record.status, STATUS_BODY_ERROR) << c.what;
    EXPECT_EQ(record.out, "") << c.what;
  }
}

TEST(ForumMessageView, NoHeaderNoMessageLeavesTheTextUnread) {
  ForumMessageFileFields layout = sampleMessage();
  layout.forum.messageSize = 70000;  // would be refused if it were read
  test::TempDir dir;
  const std::string path = dir.write("FORUM.MSG", writer::forumMessageFile(layout));
  constexpr std::string_view expected = R"({=}

File       : '{path}'
Type       : Forum message file

{=}
)";
  const test::ViewRun run = runView(kKind, path, {.header = false, .message = false, .cp437 = true});
  EXPECT_EQ(run.status, STATUS_OK);
  EXPECT_REPORT(run.out, expand(expected, test::kCp437, path), "/NOH /NOM");
}

}  // namespace
}  // namespace fileclerk
