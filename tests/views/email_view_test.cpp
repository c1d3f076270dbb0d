// The e-mail view: whole reports with the short and the full header in each
// character set, the export records, the texts of the contents items, and
// what each status leaves written.
#include "views/email_view.h"

#include <gtest/gtest.h>

#include "cabinet/common.h"
#include "cabinet/email.h"
#include "report/output.h"
#include "views/email_text.h"
#include "views/report_template.h"
#include "writer/email_writer.h"

namespace fileclerk {
namespace {

using writer::ContentsItemFields;
using writer::EmailFileFields;
using writer::RecipientFields;

// Checks the e-mail view from whole files down to single contents items. Most tests fill an
// EmailFileFields, let the writer turn it into bytes in a temporary folder, run the view and
// compare status and output with a template expanded for an output mode. The LoadItemText test
// goes below the view: it reads the headers from memory and calls loadItemText item after item,
// since each text item continues in the text area where the one before stopped. The last test runs
// the built program over the full fixture.
constexpr FileType kKind = FILE_EMAIL;

using test::expand;
using test::kAnsi;
using test::kCp437;
using test::kUtf8;
using test::OutputMode;
using test::runView;

// 27 bytes, the Item Size of the first item in kFullHeader and in kRows. The accented letter shows
// the conversion to each character set, and the quotes show the doubling in the CSV records.
const std::string kLetter = "Caf\xE9 at noon?\r\nSee \"you\".\r\n";

// Two recipients of each kind, one in each list of that kind, and a text
// item, a file item and an item of type 255.
EmailFileFields fullFixture() {
  // The common header and the message header get different subjects and dates, so that the
  // expected texts show which one a line is taken from: the short report has the subject of the
  // common header, but the author and creation date of the message header.
  EmailFileFields f;
  f.common.subject = "Greetings";
  // The top bit is the 'Not read' bit and the rest is the size: 0x123 is 291, so the full header
  // shows 291 and a bit of 1. The size does not match the 27 bytes of text, and the texts are read
  // whole all the same.
  f.common.presentationSize = 0x80000123u;
  f.message.creationDate = writer::makeStamp(1994, 3, 4, 10, 11, 12);
  f.message.receiptDate = writer::makeStamp(1994, 3, 4, 12, 0, 0);
  f.message.subject = "Own subject";
  f.message.authorName = "Andr\xE9 Duval";
  f.message.authorAddress = "70000,1";
  f.message.primary = {{"Ann Archer", "70001,1", 1}};
  f.message.flags = 0x0102;
  f.message.morePrimary = std::vector<RecipientFields>{{"Bob Baker", "70002,2", 2}};
  f.email.emailType = 1;
  f.email.copies = {{"Cid Carter", "70003,3", 0}};
  f.email.moreCopies = std::vector<RecipientFields>{{"Dee Dalton", "70004,4", 0x10}};
  f.email.blind = {{"Eve Evans", "70005,5", 0}};
  f.email.moreBlind = std::vector<RecipientFields>{{"Fay Fox", "70006,6", 0xFFFFFFFFu}};
  f.email.messageId = "MSG-1";
  f.email.options = 0xABCD;
  f.email.sendOptions = 0x2A;
  // Printed ahead of the low byte: 0x01 and 0x2A give "012A". Without this field only "2A" is
  // printed, as the minimal e-mail shows.
  f.email.sendOptionsHigh = 0x01;
  f.email.releaseDate = writer::makeStamp(1994, 3, 7, 9, 0, 0);
  f.email.expirationDate = writer::makeStamp(1994, 6, 30, 23, 59, 59);
  f.email.inReplyTo = "MSG-0";
  ContentsItemFields letter = writer::textItem(kLetter);
  letter.subject = "Letter";
  ContentsItemFields photo;
  photo.itemId = 2;
  photo.subject = "Photo";
  photo.fileName = "PHOTO.GIF";
  photo.itemType = 2;
  photo.pathName = "C:\\PHOTO.GIF";
  ContentsItemFields mac;
  mac.itemId = 3;
  mac.subject = "Mac";
  // Type 255 has a name in the full header and the database, "MAC binary file", but its text is
  // "Unknown item type identifier."
  mac.itemType = 255;
  mac.directoryId = 77;
  f.email.items = {letter, photo, mac};
  // Only the letter takes bytes from the text area. The other two items make their texts from
  // their own fields, so nothing more has to follow.
  f.text = kLetter;
  return f;
}

// The recipients come by kind, with the first list of a kind ahead of its second. Each contents
// item has a block of its own behind a separator. The letter ends in a line end, which gives one
// more empty line after it than the other items have.
const char* const kShortReport = R"({=}

File       : '{path}'
Type       : E-Mail message file

Subject    : Greetings

To         : Ann Archer                  70001,1
To         : Bob Baker                   70002,2
Copy to    : Cid Carter                  70003,3
Copy to    : Dee Dalton                  70004,4
Blind Copy : Eve Evans                   70005,5
Blind Copy : Fay Fox                     70006,6
From       : André Duval                 70000,1
Created    : 04-Mar-1994 , 10:11:12

{-}

Café at noon?
See "you".


{-}

GIF file to send: C:\PHOTO.GIF

{-}

Unknown item type identifier.

{=}
)";

TEST(EmailView, ShortHeaderAndTextsInEveryCharacterSet) {
  test::TempDir dir;
  const std::string path = dir.write("MAIL.MSG", writer::emailFile(fullFixture()));
  for (const OutputMode& mode : {kUtf8, kCp437, kAnsi}) {
    EXPECT_VIEW(runView(kKind, path, test::inMode(mode)), 0, kShortReport, mode,
                std::string("short in ") + mode.name);
  }
}

// Empty fields are still followed by a blank, so their lines end in one. The raw string is closed
// there and the blank written as " \n", which keeps it visible and out of reach of editors that
// strip trailing blanks. Options and flags are hexadecimal with leading zeros, while sizes, types
// and the directory ID are decimal.
const char* const kFullHeader = R"({=}

File       : '{path}'
Type       : E-Mail message file

Common Header info:
File Header        = VIS000
Creation Date      = 05-Mar-1994 , 14:07:09
Receipt  Date      = 06-Mar-1994 , 08:30:00
Presentation Size  = 291
'Not read'Bit      = 1
Subject            = Greetings
Creator Name       = Creator
Creator Address    = 70000,1
Service Name       = Service

Message Header info:
Creation Date      = 04-Mar-1994 , 10:11:12
Receipt  Date      = 04-Mar-1994 , 12:00:00
Subject            = Own subject
Author Name        = André Duval
Author Address     = 70000,1
Primary Recipients = 2 ---------------
 Recipient Name    = Ann Archer
 Recipient Address = 70001,1
 Recipient Options = 00000001
 Recipient Name    = Bob Baker
 Recipient Address = 70002,2
 Recipient Options = 00000002
Flags              = 0102

E-Mail Header info:
E-Mail type        = 1, inbasket message
Copy Recipients    = 2 ---------------
 Recipient Name    = Cid Carter
 Recipient Address = 70003,3
 Recipient Options = 00000000
 Recipient Name    = Dee Dalton
 Recipient Address = 70004,4
 Recipient Options = 00000010
Blind Copy Recip.  = 2 ---------------
 Recipient Name    = Eve Evans
 Recipient Address = 70005,5
 Recipient Options = 00000000
 Recipient Name    = Fay Fox
 Recipient Address = 70006,6
 Recipient Options = FFFFFFFF
Message ID         = MSG-1
Options            = 0000ABCD
Send Options       = 012A
Release Date       = 07-Mar-1994 , 09:00:00
Expiration Date    = 30-Jun-1994 , 23:59:59
In reply to        = MSG-0
Number of contents = 3
 Item ID           = 1
 Item Size         = 27
 Subject           = Letter
 File Name, if file=)"
                                  " \n"
                                  R"( Item Type         = 0, Text message
 Directory ID (MAC)= 0
 Path Name, if file=)"
                                  " \n"
                                  R"( Item ID           = 2
 Item Size         = 0
 Subject           = Photo
 File Name, if file= PHOTO.GIF
 Item Type         = 2, GIF file
 Directory ID (MAC)= 0
 Path Name, if file= C:\PHOTO.GIF
 Item ID           = 3
 Item Size         = 0
 Subject           = Mac
 File Name, if file=)"
                                  " \n"
                                  R"( Item Type         = 255, MAC binary file
 Directory ID (MAC)= 77
 Path Name, if file=)"
                                  " \n"
                                  R"(
{=}
)";

TEST(EmailView, FullHeaderInCp437AndUtf8) {
  test::TempDir dir;
  const std::string path = dir.write("MAIL.MSG", writer::emailFile(fullFixture()));
  for (const OutputMode& mode : {kUtf8, kCp437}) {
    // With the message off, the contents items still appear in the header with their fields, but
    // no text block and no separator follow.
    const CommandLine cl = test::inMode(mode, {.message = false, .maxHeader = true});
    EXPECT_VIEW(runView(kKind, path, cl), 0, kFullHeader, mode,
                std::string("full in ") + mode.name);
  }
}

// A minimal e-mail in the full header, behind a margin: no flags word, one
// send options byte, an unknown e-mail type, no copy or blind-copy
// recipients, an undefined release date and an item of type 1.
TEST(EmailView, FullHeaderOfAMinimalEmailBehindAMargin) {
  // The values not set here, such as "Subject", "Author" and the dates of March 1994, come from
  // the defaults of EmailFileFields and appear in the expected text.
  EmailFileFields f;
  f.common.subject = "S";
  f.message.primary.clear();
  f.email.emailType = 7;
  f.email.sendOptions = 0x2A;
  f.email.releaseDate = DateStamp{};
  ContentsItemFields odd;
  odd.itemType = 1;
  f.email.items = {odd};
  // The only item is of type 1, which takes nothing from the text area, so an empty area is no
  // error.
  f.text.clear();
  test::TempDir dir;
  const std::string path = dir.write("MIN.MSG", writer::emailFile(f));
  const CommandLine cl = {
      .maxHeader = true, .wrap = false, .cp437 = true, .margin = 2, .lineLength = 65};
  // The margin of two blanks is spelled out on each line that has it. Empty lines carry none, and
  // neither does the item's text.
  const std::string expected = R"(  {=}

  File       : '{path}'
  Type       : E-Mail message file

  Common Header info:
  File Header        = VIS000
  Creation Date      = 05-Mar-1994 , 14:07:09
  Receipt  Date      = 06-Mar-1994 , 08:30:00
  Presentation Size  = 0
  'Not read'Bit      = 0
  Subject            = S
  Creator Name       = Creator
  Creator Address    = 70000,1
  Service Name       = Service

  Message Header info:
  Creation Date      = 05-Mar-1994 , 14:07:09
  Receipt  Date      = 06-Mar-1994 , 08:30:00
  Subject            = Subject
  Author Name        = Author
  Author Address     = 70000,1
  Primary Recipients = 0 ---------------

  E-Mail Header info:
  E-Mail type        = 7, unknown
  Copy Recipients    = 0 ---------------
  Blind Copy Recip.  = 0 ---------------
  Message ID         = MSG00001
  Options            = 00000000
  Send Options       = 2A
  Release Date       = (undefined)
  Expiration Date    = 05-Apr-1994 , 14:07:09
  In reply to        =)"
                               " \n"
                               R"(  Number of contents = 1
   Item ID           = 1
   Item Size         = 0
   Subject           =)"
                               " \n"
                               R"(   File Name, if file=)"
                               " \n"
                               R"(   Item Type         = 1, unknown
   Directory ID (MAC)= 0
   Path Name, if file=)"
                               " \n"
                               R"(
  {-}

Unknown item type identifier.

  {=}
)";
  // Without the wrap the text is written without the margin.
  EXPECT_VIEW(runView(kKind, path, cl), 0, expected, kCp437, "minimal", 64);
}

TEST(EmailView, NeitherHeaderNorMessageGivesTheFrameOnly) {
  test::TempDir dir;
  const std::string path = dir.write("MAIL.MSG", writer::emailFile(fullFixture()));
  const std::string expected = R"({=}

File       : '{path}'
Type       : E-Mail message file

{=}
)";
  EXPECT_VIEW(runView(kKind, path, {.header = false, .message = false, .cp437 = true}), 0, expected, kCp437, "frame");
}

// The first primary recipient shares the first record with the body, and the five others get
// records with an empty body. The body is the text of the first item only: the lines about the GIF
// file and the unknown item do not appear. Quotes are doubled and the line ends of the letter stay
// inside the field, so the first record spans three lines.
const char* const kExport =
    R"("{path}","E-Mail","","","","","Greetings","Ann Archer","70001,1","André Duval","70000,1","03/04/94","10:11:12","Café at noon?
See ""you"".
"
"{path}","E-Mail","","","","","Greetings","Bob Baker","70002,2","André Duval","70000,1","03/04/94","10:11:12",""
"{path}","E-Mail","","","","","Greetings","Cid Carter","70003,3","André Duval","70000,1","03/04/94","10:11:12",""
"{path}","E-Mail","","","","","Greetings","Dee Dalton","70004,4","André Duval","70000,1","03/04/94","10:11:12",""
"{path}","E-Mail","","","","","Greetings","Eve Evans","70005,5","André Duval","70000,1","03/04/94","10:11:12",""
"{path}","E-Mail","","","","","Greetings","Fay Fox","70006,6","André Duval","70000,1","03/04/94","10:11:12",""
)";

TEST(EmailView, ExportOneRecordPerRecipient) {
  test::TempDir dir;
  const std::string path = dir.write("MAIL.MSG", writer::emailFile(fullFixture()));
  // The header and message switches change nothing in the export.
  struct Case {
    const OutputMode& mode;
    CommandLine cl;
  } cases[] = {{kUtf8, {.csv = true}}, {kCp437, {.csv = true}}, {kUtf8, {.maxHeader = true, .csv = true}}};
  for (const Case& c : cases) {
    EXPECT_VIEW(runView(kKind, path, test::inMode(c.mode, c.cl)), 0, kExport, c.mode,
                std::string("export in ") + c.mode.name);
  }
}

// The rows of the e-mail in the database: one message with every recipient
// under its kind, in file order, and every contents item; the body holds the
// texts of all items.
constexpr std::string_view kRows = R"(files: id=1 path='{path}' canonical_path='{canonical}' kind='E-Mail' size={size} modified='1995-07-01 12:00:00' modified_ns=804600000000000000 sha256='{sha256}' written_by='{written_by}' status=0 status_text='OK.' damage=NULL
messages: id=1 file_id=1 position=1 forum=NULL section=NULL message_id=NULL parent_id=NULL subject='Greetings' from_name='André Duval' from_id='70000,1' created='1994-03-04 10:11:12' received='1994-03-04 12:00:00' reply_count=NULL body='Café at noon?\nSee "you".\n\nGIF file to send: C:\\PHOTO.GIF\n\nUnknown item type identifier.' thread_id=NULL
recipients: message=1 position=1 kind='to' name='Ann Archer' address='70001,1'
recipients: message=1 position=2 kind='to' name='Bob Baker' address='70002,2'
recipients: message=1 position=3 kind='cc' name='Cid Carter' address='70003,3'
recipients: message=1 position=4 kind='cc' name='Dee Dalton' address='70004,4'
recipients: message=1 position=5 kind='bcc' name='Eve Evans' address='70005,5'
recipients: message=1 position=6 kind='bcc' name='Fay Fox' address='70006,6'
items: message=1 position=1 item_type=0 type_name='Text message' subject='Letter' file_name='' path_name='' size=27
items: message=1 position=2 item_type=2 type_name='GIF file' subject='Photo' file_name='PHOTO.GIF' path_name='C:\\PHOTO.GIF' size=0
items: message=1 position=3 item_type=255 type_name='MAC binary file' subject='Mac' file_name='' path_name='' size=0
)";

TEST(EmailView, DatabaseRows) {
  test::TempDir dir;
  const std::string path = dir.write("MAIL.MSG", writer::emailFile(fullFixture()));
  // Unlike the CSV export, the recipients have rows of their own, numbered through across the
  // kinds from 1 to 6, and the message appears just once. Its dates are those of the message
  // header, not of the common header.
  test::expectDatabaseRows(kKind, path, kRows, "e-mail");
}

TEST(EmailView, ExportWithoutItemsOrFirstPrimaryRecipient) {
  // No items: the first record has an empty body and the text area is not
  // read. No entry in the first primary list: the first record's "To" and
  // "To ID" are empty, the second primary list follows as usual.
  EmailFileFields f;
  f.message.primary.clear();
  // Bob is the only primary recipient but does not move up into the first record. That one is
  // written with empty fields, so two recipients give three records.
  f.message.morePrimary = std::vector<RecipientFields>{{"Bob", "2", 0}};
  f.email.copies = {{"Cid", "3", 0}};
  f.email.items.clear();
  f.text = "never read";
  test::TempDir dir;
  const std::string path = dir.write("E.MSG", writer::emailFile(f));
  const std::string expected =
      R"("{path}","E-Mail","","","","","Subject","","","Author","70000,1","03/05/94","14:07:09",""
"{path}","E-Mail","","","","","Subject","Bob","2","Author","70000,1","03/05/94","14:07:09",""
"{path}","E-Mail","","","","","Subject","Cid","3","Author","70000,1","03/05/94","14:07:09",""
)";
  EXPECT_VIEW(runView(kKind, path, {.csv = true}), 0, expected, kUtf8, "no items");
}

TEST(EmailView, ExportOfAFileItemAndOfAJoinedTextObject) {
  struct Case {
    const char* name;
    ContentsItemFields item;
    std::string text;
    std::string body;
  } cases[] = {
      {"jpeg", [] {
         ContentsItemFields i;
         i.itemType = 6;
         i.pathName = "D:\\P.JPG";
         return i;
       }(),
       "", "JPEG file to send: D:\\P.JPG"},
      // Type 5 joins the lines of a paragraph; type 0 keeps them.
      {"text object", writer::textItem("one\r\ntwo\r\n", 5), "one\r\ntwo\r\n", "one two "},
      {"text message", writer::textItem("one\r\ntwo\r\n", 0), "one\r\ntwo\r\n", "one\ntwo\n"},
  };
  for (const Case& c : cases) {
    EmailFileFields f;
    // The second item does two jobs. It makes the size of the first one count, since a single item
    // would take the whole text area, "second" included. It also shows that the export stops after
    // the first item, as "second" is in none of the bodies.
    f.email.items = {c.item, writer::textItem("second")};
    f.text = c.text + "second";
    test::TempDir dir;
    const std::string path = dir.write("E.MSG", writer::emailFile(f));
    // The template stops after the opening quote of the body field; the body, the closing quote
    // and the line end are added for each case.
    const std::string expected =
        R"("{path}","E-Mail","","","","","Subject","Recipient","70000,2","Author","70000,1","03/05/94","14:07:09",")" +
        c.body + "\"\n";
    EXPECT_VIEW(runView(kKind, path, {.csv = true}), 0, expected, kUtf8, c.name);
  }
}

// The texts that loadItemText gives for the items of a file, one after the
// other as the report reads them, and the status that ended the reading.
struct ItemTexts {
  std::vector<std::string> texts;
  FileStatus status = STATUS_OK;
  std::uint64_t position = 0;  // in the text area, where the reading stopped
};

// Writes the layout to bytes in memory, reads the three headers to bring the stream to the start
// of the text area, then loads the items in file order until one fails. Without items the loop
// does not run, and the result is STATUS_OK at position 0.
ItemTexts loadItems(const EmailFileFields& layout) {
  const std::string file = writer::emailFile(layout);
  InputStream in;
  in.openMemory(file);
  CommonHeader common;
  MessageHeader message;
  EmailHeader email;
  const auto capacity = static_cast<std::uint32_t>(WORK_BUFFER_SIZE);
  // The headers lie one behind the other in the stream, and && keeps the reads in that order and
  // stops at the first failure. The check is EXPECT_TRUE because the fatal ASSERT macros of
  // GoogleTest cannot be used in a function that returns a value.
  EXPECT_TRUE(readCommonHeader(common, in, false) &&
              readMessageHeader(message, in, capacity, false) &&
              readEmailHeader(email, in, capacity, false));
  const std::uint64_t textStart = in.position();
  ItemTexts r;
  WorkBuffer buffer;
  for (const ContentsItem& item : email.items) {
    // The number of items is passed along because it changes the rule: a single item takes the
    // text whatever its size says, while among several the size counts.
    r.status = loadItemText(item, email.itemCount, buffer, in, false);
    if (r.status != STATUS_OK) break;
    // The same buffer serves the next item, so the text is copied into a string first. An item
    // that fails has left the loop by now and adds no text.
    r.texts.push_back(buffer);
  }
  // Made relative to the text area, so that the expected positions do not depend on the length of
  // the headers.
  r.position = in.position() - textStart;
  return r;
}

// A text item whose size is stated freely, whether or not the text area holds that much. With a
// file name it takes the rest of the area instead of its size.
ContentsItemFields sized(std::uint32_t size, std::string fileName = "") {
  ContentsItemFields i;
  i.itemSize = size;
  i.fileName = std::move(fileName);
  return i;
}

// A file item, which takes nothing from the text area. The test below also changes its type to get
// the other kinds.
ContentsItemFields gif(std::string path) {
  ContentsItemFields i;
  i.itemType = 2;
  i.pathName = std::move(path);
  return i;
}

TEST(LoadItemText, ReadsTheTextAreaItemByItem) {
  // No character occurs twice, so a text taken from the wrong place differs even when its length
  // is right.
  const std::string thirty = "0123456789abcdefghijABCDEFGHIJ";
  // Longer than the 65503 bytes that one item can take, with enough left over for a second item.
  const std::string big(70000, 'b');
  ContentsItemFields binary = gif("B.BIN"), textFile = gif("T.TXT"), jpeg = gif("J.JPG"),
                   type1 = gif("X"), type255 = gif("Y");
  binary.itemType = 3;
  textFile.itemType = 4;
  jpeg.itemType = 6;
  type1.itemType = 1;
  type255.itemType = 255;
  // Among several items a text item needs a size from 1 to 65503. Sizes 0 and 65504 end the
  // reading with STATUS_BODY_ERROR before a byte is taken, and so does a text item that finds the
  // area used up. An area that ends within an item is accepted: two items of 20 bytes over 30 give
  // 20 and 10.
  struct Case {
    const char* name;
    std::vector<ContentsItemFields> items;
    std::string text;
    // Shorter than items when the reading ends early: it has the texts loaded before the item that
    // failed.
    std::vector<std::string> texts;
    FileStatus status;
    // Shows what was consumed, which the texts alone do not. With sizes 3, 65504 and 3 it stays at
    // 3, so the refused item took nothing; with 65503 and 10 it is 65503 + 10 = 65513.
    std::uint64_t position;
  } cases[] = {
      {"a single item takes everything, whatever its size", {sized(5)}, thirty, {thirty},
       STATUS_OK, 30},
      {"a single item of size 100000", {sized(100000)}, thirty, {thirty}, STATUS_OK, 30},
      {"a single item takes at most 65503 bytes", {sized(1)}, big, {big.substr(0, 65503)},
       STATUS_OK, 65503},
      {"10 and 20 bytes over 30", {sized(10), sized(20)}, thirty,
       {thirty.substr(0, 10), thirty.substr(10)}, STATUS_OK, 30},
      {"a file name takes the rest; the next text finds nothing",
       {sized(4, "A.TXT"), gif("G.GIF"), sized(4)}, thirty,
       {thirty, "GIF file to send: G.GIF"}, STATUS_BODY_ERROR, 30},
      {"size 0 among several", {sized(10), sized(0), sized(5)}, thirty, {thirty.substr(0, 10)},
       STATUS_BODY_ERROR, 10},
      {"size 65503 among several", {sized(65503), sized(10)}, big,
       {big.substr(0, 65503), big.substr(0, 10)}, STATUS_OK, 65513},
      {"size 65504 among several is not read", {sized(3), sized(65504), sized(3)}, thirty,
       {"012"}, STATUS_BODY_ERROR, 3},
      {"a text cut short by the end of the file", {sized(20), sized(20)}, thirty,
       {thirty.substr(0, 20), thirty.substr(20)}, STATUS_OK, 30},
      {"file and unknown items read nothing",
       {binary, textFile, jpeg, type1, type255, sized(2)}, thirty,
       {"Binary file to send: B.BIN", "Text file to send: T.TXT", "JPEG file to send: J.JPG",
        "Unknown item type identifier.", "Unknown item type identifier.", "01"},
       STATUS_OK, 2},
      {"no items", {}, thirty, {}, STATUS_OK, 0},
  };
  for (const Case& c : cases) {
    EmailFileFields layout;
    layout.email.items = c.items;
    layout.text = c.text;
    ItemTexts got = loadItems(layout);
    EXPECT_EQ(got.status, c.status) << c.name;
    EXPECT_EQ(got.texts, c.texts) << c.name;
    EXPECT_EQ(got.position, c.position) << c.name;
  }
}

TEST(EmailView, BodyErrorKeepsWhatWasPrintedAndCloses) {
  // The second text item finds the text area used up: the first item's
  // block stays, the third item is not shown, and the frame is closed.
  EmailFileFields f;
  // The file name lets the first item take the rest of the text area, here the 6 bytes of
  // "Hello.", so the item of size 3 starts at its end.
  f.email.items = {sized(6, "A.TXT"), sized(3), gif("G.GIF")};
  f.text = "Hello.";
  test::TempDir dir;
  const std::string path = dir.write("E.MSG", writer::emailFile(f));
  const std::string expected = R"({=}

File       : '{path}'
Type       : E-Mail message file

{-}

Hello.

{=}
)";
  EXPECT_VIEW(runView(kKind, path, {.header = false}), STATUS_BODY_ERROR, expected, kUtf8, "report");
  // The same file exports without an error, because the export loads only the first item and never
  // reaches the one that fails.
  EXPECT_VIEW(runView(kKind, path, {.csv = true}), 0, R"("{path}","E-Mail","","","","","Subject","Recipient","70000,2","Author","70000,1","03/05/94","14:07:09","Hello."
)", kUtf8, "export of the first item");

  // The export fails when its first item cannot be loaded; no record is written.
  f.email.items = {sized(0), sized(3)};
  // It takes two items to make size 0 an error; alone, the first would take the whole text
  // whatever its size. The text area still holds "Hello.", so the size is the cause and not a lack
  // of text.
  const std::string failing = dir.write("F.MSG", writer::emailFile(f));
  EXPECT_VIEW(runView(kKind, failing, {.csv = true}), STATUS_BODY_ERROR, "", kUtf8, "export");
}

TEST(EmailView, NoItemsGivesNoMessageText) {
  EmailFileFields f;
  f.email.items.clear();
  test::TempDir dir;
  const std::string path = dir.write("E.MSG", writer::emailFile(f));
  // With no item there is no separator either: the closing line of the frame follows the file
  // lines directly, and the status is OK.
  const std::string expected = R"({=}

File       : '{path}'
Type       : E-Mail message file

{=}
)";
  EXPECT_VIEW(runView(kKind, path, {.header = false}), 0, expected, kUtf8, "no items");
}

TEST(EmailView, HeaderErrorsWriteNothing) {
  test::TempDir dir;
  writer::ByteWriter w;
  writer::writeEmailFile(w, fullFixture());
  // Holds the two headers ahead of the e-mail header, written from the same fixture, so its size
  // is the offset at which the e-mail header starts in w. The cut moves along when those headers
  // change length.
  writer::ByteWriter front;
  writeCommonHeader(front, fullFixture().common);
  writeMessageHeader(front, fullFixture().message);
  // Cut inside the e-mail header: in the first copy recipient.
  w.truncate(front.size() + 8);
  const std::string cut = dir.write("CUT.MSG", w.str());

  EmailFileFields tooMany;
  // A file with 84 contents items is refused while its header is read, so not even the frame is
  // printed, unlike a body error, which leaves the lines before it.
  tooMany.email.items.assign(84, sized(1));
  const std::string crowded = dir.write("MANY.MSG", writer::emailFile(tooMany));

  for (const CommandLine& cl : {CommandLine{}, CommandLine{.csv = true}}) {
    EXPECT_VIEW(runView(kKind, cut, cl), STATUS_HEADER_ERROR, "", kUtf8, "cut");
    EXPECT_VIEW(runView(kKind, crowded, cl), STATUS_HEADER_ERROR, "", kUtf8, "84 items");
    EXPECT_VIEW(runView(kKind, dir.file("MISSING.MSG"), cl), STATUS_OPEN_ERROR, "", kUtf8, "missing");
  }
}

TEST(EmailView, RunOverTheSampleFile) {
  // The program finds the e-mail by its header and exports it under the
  // header line; a folder of one e-mail gives its records.
  test::TempDir dir;
  dir.write("MAIL.MSG", writer::emailFile(fullFixture()));
  // The program runs inside the folder and gets the bare name, so the records show "MAIL.MSG" as
  // their path and not the full path of the temporary folder.
  test::RunOutcome run = test::runFileclerk({"/DB", "/CP437", "MAIL.MSG"}, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The column names are written once by the run and not by the view, which is why kExport lacks
  // them and they are put in front here.
  const std::string header =
      "\"File\",\"Type\",\"Forum\",\"Section\",\"Message ID\",\"Parent ID\",\"Subject\","
      "\"To\",\"To ID\",\"From\",\"From ID\",\"Creation Date\",\"Creation Time\","
      "\"Message Body\"\n";
  EXPECT_EQ(run.out, header + expand(kExport, kCp437, "MAIL.MSG"));
}

}  // namespace
}  // namespace fileclerk
