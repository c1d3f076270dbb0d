// The forum thread view: whole reports in the short and the full form, the
// export records, the message list's banners and statuses, and damaged files.
#include "views/thread_view.h"

#include <gtest/gtest.h>

#include "report/output.h"
#include "views/report_template.h"
#include "writer/thread_writer.h"

namespace fileclerk {
namespace {

using writer::makeStamp;
using writer::ThreadFileFields;
using writer::ThreadMessageFields;

// Thread files are built as byte strings by the thread writer, run through the view by runViewOn,
// and checked by status and output, against whole templates or picked lines. sampleThread is the
// usual start: a test changes fields, drops messages or cuts bytes off the end of the written file
// before the run. Two rules recur in the damage tests. The report passes over a text that fails,
// goes on to the next header and returns the status of the last text read; the export stops at the
// first failed text and keeps the records already written. bannerLines lets a test count banners,
// rules or records without a full template.
constexpr FileType kKind = FILE_FORUM_THREAD;
constexpr const char* kName = "THREAD.THR";

using test::kAnsi;
using test::kCp437;
using test::kUtf8;
using test::runViewOn;
using test::ViewRun;

// A thread of three messages; "\xE9" is e-acute in the Windows set.
ThreadFileFields sampleThread() {
  // The values are chosen to disagree with each other in places, so the expected outputs show
  // which field a line comes from. The expected templates below depend on these exact values, so a
  // change here has to be carried into each of them.
  ThreadFileFields layout;
  layout.common.subject = "Caf\xE9 talk";
  layout.common.creatorName = "Ren\xE9 Dubois";
  layout.common.creatorAddress = "71234,567";
  layout.common.serviceName = "Online Service";
  // The short report shows this stamp as "Last update" and the receipt stamp below as "Created",
  // so 20-Jun is the update and 12-Jun the creation. The full report prints both under their own
  // names.
  layout.common.creationDate = makeStamp(1995, 6, 20, 21, 15, 0);
  layout.common.receiptDate = makeStamp(1995, 6, 12, 9, 2, 41);
  // The top bit is shown apart from the size: 0x80000123 gives 'Not read'Bit = 1 and Presentation
  // Size = 0x123 = 291.
  layout.common.presentationSize = 0x80000123;
  layout.thread.sectionId = 4;
  layout.thread.serviceName = "Online Service";
  // The full report prints the id in both bases, 0004D2A1 = 316065, and the database rows carry
  // the decimal form as thread_id.
  layout.thread.threadId = 0x0004D2A1;
  layout.thread.sectionName = "Wooden Boats";
  layout.thread.forumName = "Sailing Forum";
  layout.thread.messageCount = 9;  // as stored; all messages are read whatever it says
  layout.thread.subject = "Caf\xE9 talk";
  layout.thread.highWaterMark = 0x0004D2B9;

  ThreadMessageFields m1;
  m1.messageId = 100;
  m1.parentId = 0;
  // The link fields of the messages are filled in by hand and are printed as stored by the full
  // report; the writer is not asked to derive them from the parent ids.
  m1.firstChildId = 101;
  m1.replyCount = 2;
  m1.creationDate = makeStamp(1995, 6, 12, 9, 2, 0);
  m1.receiptDate = makeStamp(1995, 6, 12, 9, 3, 0);
  m1.authorName = "Ren\xE9 Dubois";
  m1.authorAddress = "71234,567";
  m1.recipientName = "All";
  m1.recipientAddress = "ALL";
  m1.messageFlags = 0x01;
  // The line end counts toward the message size, 12 + 2 + 12 = 26 bytes, but is shown as a single
  // blank: "Hello there. Second line."
  m1.text = "Hello there.\r\nSecond line.";

  ThreadMessageFields m2;
  m2.messageId = 101;
  m2.parentId = 100;
  m2.nextSiblingId = 102;
  m2.replyCount = 1;
  m2.creationDate = makeStamp(1995, 6, 13, 10, 0, 5);
  m2.receiptDate = makeStamp(1995, 6, 13, 10, 1, 0);
  m2.authorName = "Sam Archer";
  m2.authorAddress = "76543,210";
  m2.recipientName = "Ren\xE9 Dubois";
  m2.recipientAddress = "71234,567";
  m2.messageFlags = 0xA0;
  // The quotes are here for the export, which has to double them; the report prints them as they
  // are.
  m2.text = "Thanks, \"mate\".";

  ThreadMessageFields m3;
  m3.messageId = 102;
  m3.parentId = 100;
  // No message names 102 as its parent, yet the report says "7 replies": the count is the stored
  // one and is not worked out from the tree.
  m3.replyCount = 7;
  // No receipt stamp is set for this message, so the received column in kRows shows the writer's
  // default, 1994-03-06 08:30:00. Changing that default breaks DatabaseRows.
  m3.creationDate = makeStamp(1995, 6, 14, 7, 45, 0);
  m3.authorName = "Ingrid Holm";
  m3.authorAddress = "75022,318";
  m3.recipientName = "Ren\xE9 Dubois";
  m3.recipientAddress = "71234,567";
  m3.text = "Use epoxy. Really.";
  layout.messages = {m1, m2, m3};
  return layout;
}

// Each banner fills up to 79 columns: 4 rule characters, " Message   1 " with 13, 4 more, " Café
// talk " with 11, then 47. The é counts as one column although it takes two bytes in UTF-8, so the
// same fill serves the UTF-8 and the code page 437 run. The subject in the banners is the
// thread's, as the messages are given none of their own.
const char* const kShortReport = R"({=}

File       : '{path}'
Type       : Forum thread file

Forum      : Sailing Forum
Section    : Wooden Boats
Subject    : Café talk

Created    : 12-Jun-1995 , 09:02:41
Last update: 20-Jun-1995 , 21:15:00

{=4} Message   1 {=4} Café talk {=47}

To         : All                         ALL
From       : René Dubois                 71234,567
Created    : 12-Jun-1995 , 09:02:00      2 replies

{-}

Hello there. Second line.

{=4} Message   2 {=4} Café talk {=47}

To         : René Dubois                 71234,567
From       : Sam Archer                  76543,210
Created    : 13-Jun-1995 , 10:00:05      1 reply

{-}

Thanks, "mate".

{=4} Message   3 {=4} Café talk {=47}

To         : René Dubois                 71234,567
From       : Ingrid Holm                 75022,318
Created    : 14-Jun-1995 , 07:45:00      7 replies

{-}

Use epoxy. Really.

{=}
)";

// One template serves both runs; the mode passed to EXPECT_VIEW decides how its rules and accented
// letters are expanded before the comparison.
TEST(ThreadView, ShortReportInUtf8AndCodePage437) {
  const std::string file = writer::threadFile(sampleThread());
  EXPECT_VIEW(runViewOn(kKind, kName, file), 0, kShortReport, kUtf8, "utf8");
  EXPECT_VIEW(runViewOn(kKind, kName, file, {.cp437 = true}), 0, kShortReport, kCp437,
              "cp437");
}

// The full form dumps stored values even where they do not fit the file. With the third message
// dropped, the count still reads 9 and message 2 still names 102 as its next sibling.
TEST(ThreadView, FullReport) {
  ThreadFileFields layout = sampleThread();
  layout.messages.resize(2);
  ViewRun run = runViewOn(kKind, kName, writer::threadFile(layout), {.maxHeader = true});
  EXPECT_VIEW(run, 0, R"({=}

File       : '{path}'
Type       : Forum thread file

Common Header info:
File Header        = VIS000
Creation Date      = 20-Jun-1995 , 21:15:00
Receipt  Date      = 12-Jun-1995 , 09:02:41
Presentation Size  = 291
'Not read'Bit      = 1
Subject            = Café talk
Creator Name       = René Dubois
Creator Address    = 71234,567
Service Name       = Online Service

Forum Thread Header info:
Section Name       = Wooden Boats, ID = 4
Service Name       = Online Service
Forum Name         = Sailing Forum
Thread ID          = 0004D2A1 = 316065
Number of Messages = 9
Subject            = Café talk
High Water Mark    = 0004D2B9

{=4} Message   1 {=4} Café talk {=47}

Forum Thread Message Header info:
This Message ID    = 00000064 = 100
Parent ID          = 00000000 = 0
Next Sibling ID    = 00000000 = 0
First Child ID     = 00000065 = 101
Number of Replies  = 2
Creation Date      = 12-Jun-1995 , 09:02:00
Receipt  Date      = 12-Jun-1995 , 09:03:00
Author Name        = René Dubois
Author Address     = 71234,567
Recipient Name     = All
Recipient Address  = ALL
Flags              = 01
Message Size       = 26

{-}

Hello there. Second line.

{=4} Message   2 {=4} Café talk {=47}

Forum Thread Message Header info:
This Message ID    = 00000065 = 101
Parent ID          = 00000064 = 100
Next Sibling ID    = 00000066 = 102
First Child ID     = 00000000 = 0
Number of Replies  = 1
Creation Date      = 13-Jun-1995 , 10:00:05
Receipt  Date      = 13-Jun-1995 , 10:01:00
Author Name        = Sam Archer
Author Address     = 76543,210
Recipient Name     = René Dubois
Recipient Address  = 71234,567
Flags              = A0
Message Size       = 15

{-}

Thanks, "mate".

{=}
)",
              kUtf8, "full report");
}

// Forum, section and subject come from the thread header and are repeated in each record; ids,
// names, date and text are the message's own. Line ends in a text become blanks, so a record takes
// exactly one line, which the record counts further down rely on.
const char* const kExportRecords =
    R"("{path}","Forum thread","Sailing Forum","Wooden Boats","100","0","Café talk","All","ALL","René Dubois","71234,567","06/12/95","09:02:00","Hello there. Second line."
"{path}","Forum thread","Sailing Forum","Wooden Boats","101","100","Café talk","René Dubois","71234,567","Sam Archer","76543,210","06/13/95","10:00:05","Thanks, ""mate""."
"{path}","Forum thread","Sailing Forum","Wooden Boats","102","100","Café talk","René Dubois","71234,567","Ingrid Holm","75022,318","06/14/95","07:45:00","Use epoxy. Really."
)";

TEST(ThreadView, ExportRecords) {
  // With /DB the map is not written either; nothing but the records.
  const std::string file = writer::threadFile(sampleThread());
  // The map flag is set together with csv to show that the export wins: the output is the same
  // three records as without it.
  EXPECT_VIEW(runViewOn(kKind, kName, file, {.map = true, .csv = true}), 0, kExportRecords,
              kUtf8, "utf8");
  EXPECT_VIEW(runViewOn(kKind, kName, file, {.csv = true, .cp437 = true}), 0,
              kExportRecords, kCp437, "cp437");
}

// The rows of the thread in the database: one message row for each message,
// each with the thread's forum, section and subject and its own recipient.
constexpr std::string_view kRows = R"(files: id=1 path='{path}' canonical_path='{canonical}' kind='Forum thread' size={size} modified='1995-07-01 12:00:00' modified_ns=804600000000000000 sha256='{sha256}' written_by='{written_by}' status=0 status_text='OK.' damage='offset 416: the thread header gives 9 messages, the file holds 3'
messages: id=1 file_id=1 position=1 forum='Sailing Forum' section='Wooden Boats' message_id=100 parent_id=0 subject='Café talk' from_name='René Dubois' from_id='71234,567' created='1995-06-12 09:02:00' received='1995-06-12 09:03:00' reply_count=2 body='Hello there. Second line.' thread_id=316065
messages: id=2 file_id=1 position=2 forum='Sailing Forum' section='Wooden Boats' message_id=101 parent_id=100 subject='Café talk' from_name='Sam Archer' from_id='76543,210' created='1995-06-13 10:00:05' received='1995-06-13 10:01:00' reply_count=1 body='Thanks, "mate".' thread_id=316065
messages: id=3 file_id=1 position=3 forum='Sailing Forum' section='Wooden Boats' message_id=102 parent_id=100 subject='Café talk' from_name='Ingrid Holm' from_id='75022,318' created='1995-06-14 07:45:00' received='1994-03-06 08:30:00' reply_count=7 body='Use epoxy. Really.' thread_id=316065
recipients: message=1 position=1 kind='to' name='All' address='ALL'
recipients: message=2 position=1 kind='to' name='René Dubois' address='71234,567'
recipients: message=3 position=1 kind='to' name='René Dubois' address='71234,567'
findings: file_id=1 message=NULL item=NULL offset=416 kind='message-count' severity='damage' text='the thread header gives 9 messages, the file holds 3'
)";

// The stored count of 9 against 3 messages is reported as damage and as a finding, while the
// status of the file stays 0. The rows hold path, size, time and hash, so this test writes a real
// file and passes its path.
TEST(ThreadView, DatabaseRows) {
  test::TempDir dir;
  const std::string path = dir.write(kName, writer::threadFile(sampleThread()));
  test::expectDatabaseRows(kKind, path, kRows, "thread");
}

// The map takes the place of the message list: neither run prints banners or texts, although texts
// are not switched off. Messages 101 and 102 both name 100 as parent, so they stand side by side
// on the second level.
TEST(ThreadView, MapAfterTheThreadHeaderOrDirectlyAfterTheTypeLine) {
  const std::string file = writer::threadFile(sampleThread());
  ViewRun withHeader = runViewOn(kKind, kName, file, {.map = true, .ansi = true});
  EXPECT_VIEW(withHeader, 0, R"({=}

File       : '{path}'
Type       : Forum thread file

Forum      : Sailing Forum
Section    : Wooden Boats
Subject    : Café talk

Created    : 12-Jun-1995 , 09:02:41
Last update: 20-Jun-1995 , 21:15:00

3 messages in map

René Dubois
+Sam Archer
+Ingrid Holm

{=}
)",
              kAnsi, "map after the header");
  // Without the header block, the blank line that opens the map is the one separating it from the
  // type line. The UTF-8 form also tells a reply with a later sibling (├) from the last one (└),
  // where the ANSI form above has "+" for both.
  ViewRun noHeader = runViewOn(kKind, kName, file, {.header = false, .map = true});
  EXPECT_VIEW(noHeader, 0, R"({=}

File       : '{path}'
Type       : Forum thread file

3 messages in map

René Dubois
├Sam Archer
└Ingrid Holm

{=}
)",
              kUtf8, "map without the header");
}

// With the headers off, the banners go too. What separates the texts is the rule written before
// each of them, so the first text has one as well.
TEST(ThreadView, TextsWithoutHeadersFollowOneAnother) {
  ThreadFileFields layout = sampleThread();
  layout.messages.resize(2);
  ViewRun run = runViewOn(kKind, kName, writer::threadFile(layout), {.header = false, .ansi = true});
  EXPECT_VIEW(run, 0, R"({=}

File       : '{path}'
Type       : Forum thread file

{-}

Hello there. Second line.

{-}

Thanks, "mate".

{=}
)",
              kAnsi, "texts without headers");
}

TEST(ThreadView, HeadersWithoutTextsStillReadEveryText) {
  // The last text cannot be read: its header is written, and the status of
  // that text is the view's result.
  ThreadFileFields layout = sampleThread();
  // Message 2 has to be the last one, since its result becomes the status of the view; a good text
  // after it would bring the status back to 0.
  layout.messages.resize(2);
  layout.messages[1].text = "";
  // The header promises 40 bytes while the file ends right after it. The size is set explicitly
  // because the text itself is empty.
  layout.messages[1].messageSize = 40;
  ViewRun run = runViewOn(kKind, kName, writer::threadFile(layout), {.message = false, .ansi = true});
  EXPECT_VIEW(run, STATUS_BODY_ERROR, R"({=}

File       : '{path}'
Type       : Forum thread file

Forum      : Sailing Forum
Section    : Wooden Boats
Subject    : Café talk

Created    : 12-Jun-1995 , 09:02:41
Last update: 20-Jun-1995 , 21:15:00

{=4} Message   1 {=4} Café talk {=47}

To         : All                         ALL
From       : René Dubois                 71234,567
Created    : 12-Jun-1995 , 09:02:00      2 replies

{=4} Message   2 {=4} Café talk {=47}

To         : René Dubois                 71234,567
From       : Sam Archer                  76543,210
Created    : 13-Jun-1995 , 10:00:05      1 reply

{=}
)",
              kAnsi, "headers without texts");
}

// The count is a single byte, so 255 is the largest. A count of 1 takes the singular, and 0 leaves
// the line with its six blanks and no words.
TEST(ThreadView, ReplyCountEndsTheCreatedLine) {
  struct Case {
    std::uint8_t replies;
    const char* ending;
  } cases[] = {{0, "      \n"}, {1, "      1 reply\n"}, {2, "      2 replies\n"},
               {7, "      7 replies\n"}, {255, "      255 replies\n"}};
  for (const Case& c : cases) {
    ThreadFileFields layout;
    ThreadMessageFields m;
    m.replyCount = c.replies;
    m.creationDate = makeStamp(1994, 3, 5, 14, 7, 9);
    layout.messages = {m};
    ViewRun run = runViewOn(kKind, kName, writer::threadFile(layout), {.message = false, .ansi = true});
    // The line breaks at both ends pin the whole line. The one at the end keeps "1 reply" from
    // matching a longer word, and for a count of 0 it proves that nothing follows the blanks.
    EXPECT_NE(run.out.find("\nCreated    : 05-Mar-1994 , 14:07:09" + std::string(c.ending)),
              std::string::npos)
        << int(c.replies) << "\n" << run.out;
  }
}

// The banner lines of a report, in order.
std::vector<std::string> bannerLines(const std::string& out, const std::string& start) {
  // A line is found by the line break before it, so a match at the very start of the output is not
  // seen. Callers use this to pass over the opening rule of a report, or put a "\n" in front when
  // the first line must count.
  std::vector<std::string> lines;
  // The search resumes one character after the line break just matched, not after the line's end,
  // because the break that ends one line is also the one that starts the next.
  for (std::size_t at = out.find("\n" + start); at != std::string::npos;
       at = out.find("\n" + start, at + 1)) {
    std::size_t end = out.find('\n', at + 1);
    // For a last line without a line break, end is npos and the length runs past the string, which
    // substr cuts to what is left.
    lines.push_back(out.substr(at + 1, end - at - 1));
  }
  return lines;
}

TEST(ThreadView, BannerNumberingAndWidths) {
  // 1000 messages of a thread whose subject has 50 characters: the banners
  // show its first 40 and fill to 79 columns; the thousandth is one wider.
  ThreadFileFields layout;
  layout.thread.subject = "12345678901234567890123456789012345678901234567890";
  for (std::uint32_t id = 1; id <= 1000; ++id) {
    ThreadMessageFields m;
    m.messageId = id;
    m.text = "x";
    layout.messages.push_back(m);
  }
  ViewRun run = runViewOn(kKind, kName, writer::threadFile(layout), {.message = false, .ansi = true, .margin = 3});
  // The margin is part of the search text, since it stands before the banner.
  std::vector<std::string> banners = bannerLines(run.out, "   ==== Message");
  ASSERT_EQ(banners.size(), 1000u);
  const std::string subject40 = "1234567890123456789012345678901234567890";
  const std::string fill16(16, '=');
  // 22 columns up to the subject, 40 of subject, a blank and 16 of fill make 79. The margin of 3
  // comes in front and is not taken from that width.
  EXPECT_EQ(banners[0], "   ==== Message   1 ==== " + subject40 + " " + fill16);
  EXPECT_EQ(banners[9], "   ==== Message  10 ==== " + subject40 + " " + fill16);
  EXPECT_EQ(banners[998], "   ==== Message 999 ==== " + subject40 + " " + fill16);
  // The number is set in three columns and grows to four here. The fill stays at 16, so this
  // banner is 80 columns wide.
  EXPECT_EQ(banners[999], "   ==== Message 1000 ==== " + subject40 + " " + fill16);

  // A short subject gets a longer fill; the smallest line length still
  // leaves one fill character after 40 characters of subject.
  layout.messages.resize(1);
  layout.thread.subject = "Hi";
  run = runViewOn(kKind, kName, writer::threadFile(layout), {.message = false});
  // The opening rule of the report also starts with this character, but it is the first line of
  // the output and bannerLines passes over it, so entry 0 is the banner. The fill is 79 - 22 - 2 -
  // 1 = 54 characters, three bytes each.
  EXPECT_EQ(bannerLines(run.out, "\u2550").at(0),
            "\u2550\u2550\u2550\u2550 Message   1 \u2550\u2550\u2550\u2550 Hi " +
                [] { std::string s; for (int i = 0; i < 54; ++i) s += "\u2550"; return s; }());
  layout.thread.subject = subject40 + "abc";
  run = runViewOn(kKind, kName, writer::threadFile(layout), {.message = false, .ansi = true, .lineLength = 65});
  // A line length of 65 gives 64 columns: 22 + 40 + 1 leaves room for one fill character. The
  // "abc" after the 40th character is cut off.
  EXPECT_EQ(bannerLines(run.out, "==== Message").at(0), "==== Message   1 ==== " + subject40 + " =");
}

TEST(ThreadView, DuplicateIdsAreListedTwiceButExportedOnce) {
  ThreadFileFields layout = sampleThread();
  layout.messages[1].messageId = 100;  // the second message repeats the first one's id
  // The repeat has 43 bytes and the first text 26. To reach the third header, the export has to
  // skip by the size in the repeat's own header.
  layout.messages[1].text = "A repeat with a longer text than the first.";
  const std::string file = writer::threadFile(layout);
  ViewRun report = runViewOn(kKind, kName, file, {.ansi = true});
  // The report lists messages by position and does not look at repeated ids, so all three banners
  // are there.
  EXPECT_EQ(bannerLines(report.out, "==== Message").size(), 3u);
  EXPECT_NE(report.out.find("A repeat with"), std::string::npos);

  ViewRun db = runViewOn(kKind, kName, file, {.csv = true});
  // The repeat's text is read past, so the third message is exported whole.
  EXPECT_VIEW(db, 0, R"("{path}","Forum thread","Sailing Forum","Wooden Boats","100","0","Café talk","All","ALL","René Dubois","71234,567","06/12/95","09:02:00","Hello there. Second line."
"{path}","Forum thread","Sailing Forum","Wooden Boats","102","100","Café talk","René Dubois","71234,567","Ingrid Holm","75022,318","06/14/95","07:45:00","Use epoxy. Really."
)",
              kUtf8, "export");
}

TEST(ThreadView, FailedTextsInTheMiddleAndAtTheEnd) {
  // A text of size 0, and a file that ends right after the last header.
  ThreadFileFields middle = sampleThread();
  // An empty text counts as a failed one: it gets a banner, but no rule and no text.
  middle.messages[1].text = "";
  ThreadFileFields end = sampleThread();
  std::string endFile = writer::threadFile(end);
  // The last message's text is the end of the file, so cutting off its length leaves a complete
  // header with nothing behind it.
  endFile.resize(endFile.size() - end.messages[2].text.size());

  // For each damaged file, reportStatus and reportTexts are the result of the report and the texts
  // it shows; records is the number of records the export writes before it stops.
  struct Case {
    const char* name;
    std::string file;
    int reportStatus;
    std::size_t reportTexts;
    std::size_t records;
  } cases[] = {
      {"middle", writer::threadFile(middle), 0, 2, 1},
      {"end", endFile, STATUS_BODY_ERROR, 2, 2},
  };
  // The middle case ends with status 0 because the third text is read well after the second
  // failed; in the end case the failed text is the last one. The export returns the error in both,
  // after 1 and 2 records.
  for (const Case& c : cases) {
    ViewRun report = runViewOn(kKind, kName, c.file, {.ansi = true});
    EXPECT_EQ(report.status, c.reportStatus) << c.name;
    EXPECT_EQ(bannerLines(report.out, "==== Message").size(), 3u) << c.name;
    // A text is preceded by one rule of dashes and a failed text has none, so counting these rules
    // counts the texts shown.
    EXPECT_EQ(bannerLines(report.out, "-----").size(), c.reportTexts) << c.name;
    // The export ends at the failed text; the records before it stand.
    ViewRun db = runViewOn(kKind, kName, c.file, {.csv = true});
    // Unlike the report, the export cannot return to 0 after a failure, since it reads no further
    // messages.
    EXPECT_EQ(db.status, STATUS_BODY_ERROR) << c.name;
    // The added line break makes the first record visible to bannerLines; records begin with a
    // quote.
    EXPECT_EQ(bannerLines("\n" + db.out, "\"").size(), c.records) << c.name;
  }
}

TEST(ThreadView, FileEndingInsideAMessageHeader) {
  ThreadFileFields layout = sampleThread();
  std::string file = writer::threadFile(layout);
  // This takes away the last text and 10 bytes of the header before it. A header that cannot be
  // read whole ends the list quietly, with no banner and no error of its own.
  file.resize(file.size() - layout.messages[2].text.size() - 10);
  ViewRun run = runViewOn(kKind, kName, file, {.ansi = true});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(bannerLines(run.out, "==== Message").size(), 2u);
  // The text of message 2 is followed by a blank line and the closing rule, so the cut message
  // leaves nothing in between. With two banners already counted, the "====" cannot be a third one.
  EXPECT_NE(run.out.find("Thanks, \"mate\".\n\n===="), std::string::npos);
  // The same when the last complete message's text failed.
  layout.messages[1].text = "";
  // Message 2 is now the last one whose text was tried, and it failed. The cut header after it
  // does not reset the status, as a readable third message would.
  file = writer::threadFile(layout);
  file.resize(file.size() - layout.messages[2].text.size() - 10);
  EXPECT_EQ(runViewOn(kKind, kName, file, {.ansi = true}).status, STATUS_BODY_ERROR);
}

TEST(ThreadView, RefusedLongTextIsSkipped) {
  // A text of 65,504 bytes is too long for the work buffer. It is passed
  // over, so the next message is read from its own header and not from the
  // bytes of the refused text.
  ThreadFileFields layout = sampleThread();
  layout.messages.resize(2);
  // The text has exactly the size of the work buffer, the smallest length that is refused here.
  layout.messages[0].text = std::string(WORK_BUFFER_SIZE, 'x');
  const std::string file = writer::threadFile(layout);
  ViewRun report = runViewOn(kKind, kName, file, {.ansi = true});
  EXPECT_EQ(report.status, 0);
  EXPECT_EQ(bannerLines(report.out, "==== Message").size(), 2u);
  // The refused text is not shown even in part, while its message still has a banner.
  EXPECT_EQ(report.out.find("xxxx"), std::string::npos);
  EXPECT_NE(report.out.find("From       : Sam Archer"), std::string::npos);
  EXPECT_NE(report.out.find("Thanks, \"mate\"."), std::string::npos);
  ViewRun db = runViewOn(kKind, kName, file, {.csv = true});
  // The export stops at the first message, so the readable second one is not exported and the
  // output stays empty.
  EXPECT_EQ(db.status, STATUS_BODY_ERROR);
  EXPECT_EQ(db.out, "");
}

TEST(ThreadView, ExportHasNoCapOnDistinctIds) {
  // More distinct ids than the 16,376 that a work buffer of ids would hold,
  // the id 0 among them; repeats of the first, the last and of 0 at the end
  // are not exported again.
  ThreadFileFields layout;
  for (std::uint32_t id = 0; id <= 17000; ++id) {
    ThreadMessageFields m;
    m.messageId = id;
    m.text = "t";
    layout.messages.push_back(m);
  }
  // The second 0 repeats an id that has itself come back once already.
  for (std::uint32_t id : {0u, 1u, 16999u, 17000u, 0u}) {
    ThreadMessageFields m;
    m.messageId = id;
    m.text = "t";
    layout.messages.push_back(m);
  }
  ViewRun db = runViewOn(kKind, kName, writer::threadFile(layout), {.csv = true});
  EXPECT_EQ(db.status, 0);
  std::size_t records = 0;
  for (char c : db.out) records += c == '\n';
  // Ids 0 to 17000 make 17001 records, and the five repeats add none. Counting line breaks works
  // because each record is one line.
  EXPECT_EQ(records, 17001u);
  // The opening quote matters: without it the id 10 with parent 0 would match as well. This shows
  // that an id of 0 is exported like the others and is not taken for an unused entry.
  EXPECT_NE(db.out.find("\"0\",\"0\""), std::string::npos);
  EXPECT_NE(db.out.find("\"17000\",\"0\""), std::string::npos);
}

// The thread header still gives 9 messages. Neither the report nor the export takes the missing
// messages for an error, so both return 0.
TEST(ThreadView, ThreadWithoutMessages) {
  ThreadFileFields layout = sampleThread();
  layout.messages.clear();
  const std::string file = writer::threadFile(layout);
  ViewRun run = runViewOn(kKind, kName, file, {.header = false, .ansi = true});
  EXPECT_VIEW(run, 0, R"({=}

File       : '{path}'
Type       : Forum thread file

{=}
)",
              kAnsi, "no messages");
  ViewRun db = runViewOn(kKind, kName, file, {.csv = true});
  EXPECT_EQ(db.status, 0);
  EXPECT_EQ(db.out, "");
}

TEST(ThreadView, UnreadableFilesWriteNothing) {
  const std::string file = writer::threadFile(sampleThread());
  // A common header written on its own serves two ends: its size tells where the thread header
  // begins in the full file, and its bytes are a file that stops right there.
  writer::ByteWriter common;
  writeCommonHeader(common, ThreadFileFields::threadCommonHeader());
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"common header cut", file.substr(0, 20)},
      {"thread header cut", file.substr(0, common.size() + 10)},
      {"thread header missing", common.str()},
  };
  for (const Case& c : cases) {
    // Report, export and map are tried on each file, since all three must read both headers before
    // writing anything, even the opening rule.
    for (const CommandLine& cl : {CommandLine{}, CommandLine{.csv = true}, CommandLine{.map = true}}) {
      ViewRun run = runViewOn(kKind, kName, c.bytes, cl);
      EXPECT_EQ(run.status, STATUS_HEADER_ERROR) << c.name;
      EXPECT_EQ(run.out, "") << c.name;
    }
  }
  test::TempDir dir;
  test::CapturedOutput captured;
  WorkBuffer buffer;
  // A file that is not there needs a direct call, as runViewOn is given the contents of a file.
  // The status differs from that of a cut header, so a caller can tell the two apart.
  EXPECT_EQ(viewThreadFile(captured.outSink(), dir.file("missing.thr"), buffer, ReportSettings{}),
            STATUS_OPEN_ERROR);
  EXPECT_EQ(captured.out(), "");
}

}  // namespace
}  // namespace fileclerk
