// The forum message view's own cases: the place shown with and without a
// forum name, the full dump without the flags word, the section and service
// names in a narrow layout, and damaged headers that only a forum message
// has. What it shares with the article and the story view is in
// single_message_view_test.cpp.
#include "views/forum_message_view.h"

#include <gtest/gtest.h>

#include "views/report_template.h"
#include "views/single_message_samples.h"
#include "writer/forum_message_writer.h"

namespace fileclerk {
namespace {

constexpr FileType kKind = FILE_FORUM_MESSAGE;

using test::expand;
using test::OutputMode;
using test::runView;
using test::sampleMessage;
using writer::ForumMessageFileFields;

// Without a forum name the service is the place in the database too.
constexpr std::string_view kRowsWithoutForumName = R"(files: id=1 path='{path}' canonical_path='{canonical}' kind='Forum message' size={size} modified='1995-07-01 12:00:00' modified_ns=804600000000000000 sha256='{sha256}' written_by='{written_by}' status=0 status_text='OK.' damage=NULL
messages: id=1 file_id=1 position=1 forum='Online Service' section='Wooden Boats' message_id=316084 parent_id=316073 subject='Teak deck' from_name='José Alvarez' from_id='71234,567' created='1995-06-14 19:20:44' received='1995-06-15 07:02:09' reply_count=2 body='Scrub it with "salt" water, Sam.\n\nJosé ' thread_id=316065
recipients: message=1 position=1 kind='to' name='Sam Archer' address='INTERNET:sam.archer@harbour-boatyard.example'
)";

TEST(ForumMessageView, DatabaseRowsWithoutForumName) {
  ForumMessageFileFields layout = sampleMessage();
  layout.forum.forumName.reset();
  test::TempDir dir;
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

// Headers that are whole but wrong: neither a report nor a record is begun.
// (Headers cut short are in the suite common to the single-message views.)
TEST(ForumMessageView, DamagedHeadersWriteNothing) {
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
  test::TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir.write("BAD.MSG", c.bytes);
    for (const CommandLine& cl : {CommandLine{}, CommandLine{.csv = true}}) {
      const test::ViewRun run = runView(kKind, path, cl);
      EXPECT_EQ(run.status, STATUS_HEADER_ERROR) << c.what;
      EXPECT_EQ(run.out, "") << c.what;
    }
  }
}

}  // namespace
}  // namespace fileclerk
