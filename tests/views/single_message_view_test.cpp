// The three single-message views: a display article, a news story and a
// forum message, one header and one text each, in the frame they share.
// Each behaviour they have in common is written once below and runs for
// every kind of the table: the whole short report, full dump and export
// record in every output mode, the database rows, and what stays written
// when the headers are cut, the text is refused or cut short, or the text is
// not asked for. What only one kind does follows at the end; the forum
// message's own cases are in forum_message_view_test.cpp.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "views/article_view.h"
#include "views/forum_message_view.h"
#include "views/report_template.h"
#include "views/single_message_samples.h"
#include "views/story_view.h"

namespace fileclerk {
namespace {

using test::expand;
using test::OutputMode;
using test::runView;

/// A file of one case: what it shows and its bytes.
struct Fixture {
  const char* what;
  std::string bytes;
};

// ---------------------------------------------------------------------------
// The display article: everything shown comes from the common header.

namespace article {

std::string sampleFile() { return writer::articleFile(test::sampleArticle()); }

// The text follows the common header directly.
std::size_t headersLength() { return sampleFile().size() - test::sampleArticle().text.size(); }

constexpr std::string_view kShortHeader = R"(Service    : Sailing Forum
Creator    : Forum Staff
Subject    : Welcome aboard
Created    : 02-May-1995 , 10:00:00
)";

constexpr std::string_view kShortReport = R"({=}

File       : '{path}'
Type       : Display article file

Service    : Sailing Forum
Creator    : Forum Staff
Subject    : Welcome aboard
Created    : 02-May-1995 , 10:00:00

{-}

Our sysop René answers questions.

Welcome! 

{=}
)";

// The dump has one block only, titled "CommonHeader info:" (no blank in it).
constexpr std::string_view kFullReport = R"({=}

File       : '{path}'
Type       : Display article file

CommonHeader info:
File Header        = VIS000
Creation Date      = 02-May-1995 , 10:00:00
Receipt  Date      = 12-Jun-1995 , 09:01:58
Presentation Size  = 48
'Not read'Bit      = 1
Subject            = Welcome aboard
Creator Name       = Forum Staff
Creator Address    = 76000,100
Service Name       = Sailing Forum

{-}

Our sysop René answers questions.

Welcome! 

{=}
)";

// From is the service, not the creator.
constexpr std::string_view kRecord =
    R"("{path}","Display article","","","","","Welcome aboard","","","Sailing Forum","","05/02/95","10:00:00","Our sysop René answers questions.

Welcome! "
)";

// The rows of the article in the database: the service as author.
constexpr std::string_view kRows = R"(files: id=1 path='{path}' canonical_path='{canonical}' kind='Display article' size={size} modified='1995-07-01 12:00:00' modified_ns=804600000000000000 sha256='{sha256}' written_by='{written_by}' status=0 status_text='OK.' damage=NULL
messages: id=1 file_id=1 position=1 forum=NULL section=NULL message_id=NULL parent_id=NULL subject='Welcome aboard' from_name='Sailing Forum' from_id=NULL created='1995-05-02 10:00:00' received='1995-06-12 09:01:58' reply_count=NULL body='Our sysop René answers questions.\n\nWelcome! ' thread_id=NULL
)";

std::vector<Fixture> refusedTexts() {
  struct Case {
    const char* what;
    std::uint32_t presentationSize;
    bool withText;
  } cases[] = {
      {"presentation size of a whole work buffer", 65504, true},
      {"presentation size 0", 0, true},
      {"no text in the file", 40, false},
  };
  std::vector<Fixture> fixtures;
  for (const Case& c : cases) {
    writer::ArticleFileFields layout = test::sampleArticle();
    layout.presentationSize = c.presentationSize;
    if (!c.withText) layout.text.clear();
    fixtures.push_back({c.what, writer::articleFile(layout)});
  }
  return fixtures;
}

std::string textCutShort() {
  writer::ArticleFileFields layout = test::sampleArticle();
  layout.presentationSize = 500;
  layout.text = "Just this.";
  return writer::articleFile(layout);
}

std::string textThatWouldBeRefused() {
  writer::ArticleFileFields layout = test::sampleArticle();
  layout.presentationSize = 70000;
  return writer::articleFile(layout);
}

}  // namespace article

// ---------------------------------------------------------------------------
// The news story: the common header, the story header, then the body behind
// its own length word.

namespace story {

std::string sampleFile() { return writer::storyFile(test::sampleStory()); }

// The body's length word belongs to the body: a file cut inside it keeps
// its headers and has its body refused (see refusedTexts).
std::size_t headersLength() { return sampleFile().size() - 4 - test::sampleStory().text.size(); }

// Source, subject and date are the story's own.
constexpr std::string_view kShortHeader = R"(News source: Coastal Wire
Creator    : News Desk
Subject    : Café pier reopens
Created    : 20-Jun-1995 , 18:42:05
)";

// The text's two lines are joined into one paragraph and wrapped at 79
// columns; its last line end is joined too, which leaves a blank at the end.
constexpr std::string_view kShortReport = R"({=}

File       : '{path}'
Type       : News story file

News source: Coastal Wire
Creator    : News Desk
Subject    : Café pier reopens
Created    : 20-Jun-1995 , 18:42:05

{-}

"René Martin" reopens the old harbour pier on Monday, after the winter storms
broke it in two. 

{=}
)";

constexpr std::string_view kFullReport = R"({=}

File       : '{path}'
Type       : News story file

CommonHeader info:
File Header        = VIS000
Creation Date      = 21-Jun-1995 , 07:30:00
Receipt  Date      = 21-Jun-1995 , 08:05:12
Presentation Size  = 57
'Not read'Bit      = 0
Subject            = Harbour news
Creator Name       = News Desk
Creator Address    = NEWS
Service Name       = Online Service

NewsStoryHeader info:
Story Number       = 90417
Creation Date      = 20-Jun-1995 , 18:42:05
Wire ID            = Coastal Wire
Title              = Café pier reopens
Story Size         = 200

{-}

"René Martin" reopens the old harbour pier on Monday, after the winter storms
broke it in two. 

{=}
)";

// Subject and date are the story's own, From the common header's creator;
// the quotes of the text are doubled and the text is not wrapped.
constexpr std::string_view kRecord =
    R"("{path}","News story","","","","","Café pier reopens","","","News Desk","","06/20/95","18:42:05","""René Martin"" reopens the old harbour pier on Monday, after the winter storms broke it in two. "
)";

// The rows of the story in the database: the story's own title and date,
// the creator as author, no forum, ids, recipients or items.
constexpr std::string_view kRows = R"(files: id=1 path='{path}' canonical_path='{canonical}' kind='News story' size={size} modified='1995-07-01 12:00:00' modified_ns=804600000000000000 sha256='{sha256}' written_by='{written_by}' status=0 status_text='OK.' damage=NULL
messages: id=1 file_id=1 position=1 forum=NULL section=NULL message_id=NULL parent_id=NULL subject='Café pier reopens' from_name='News Desk' from_id=NULL created='1995-06-20 18:42:05' received=NULL reply_count=NULL body='"René Martin" reopens the old harbour pier on Monday, after the winter storms broke it in two. ' thread_id=NULL
findings: file_id=1 message=1 item=NULL offset=116 kind='body-length' severity='unusual' text='a body length of 97 bytes, less than the story size 200'
)";

std::vector<Fixture> refusedTexts() {
  struct Case {
    const char* what;
    std::uint32_t storySize;
    std::optional<std::uint32_t> bodyLength;
    std::size_t cutTo;  // keep only this many bytes of the body; 0 keeps all
  } cases[] = {
      {"story size of a whole work buffer", 65504, std::nullopt, 0},
      {"body one above the story size", 50, 51, 0},
      {"body length 0", 50, 0, 0},
      {"body length cut short", 50, std::nullopt, 2},
  };
  std::vector<Fixture> fixtures;
  for (const Case& c : cases) {
    writer::NewsStoryFileFields layout = test::sampleStory();
    layout.story.storySize = c.storySize;
    layout.bodyLength = c.bodyLength;
    std::string bytes = writer::storyFile(layout);
    if (c.cutTo) bytes.resize(bytes.size() - layout.text.size() - 4 + c.cutTo);
    fixtures.push_back({c.what, bytes});
  }
  return fixtures;
}

std::string textCutShort() {
  writer::NewsStoryFileFields layout = test::sampleStory();
  layout.bodyLength = 150;  // within the story size of 200; the file ends first
  layout.text = "Only this\r\nmuch.";
  return writer::storyFile(layout);
}

std::string textThatWouldBeRefused() {
  writer::NewsStoryFileFields layout = test::sampleStory();
  layout.bodyLength = 0;  // a damaged body
  return writer::storyFile(layout);
}

}  // namespace story

// ---------------------------------------------------------------------------
// The forum message: the common header, the message header and the forum
// header, then the text.

namespace forum_message {

std::string sampleFile() { return writer::forumMessageFile(test::sampleMessage()); }

std::size_t headersLength() { return sampleFile().size() - test::sampleMessage().text.size(); }

// The name column of the "To" line keeps its trailing blanks.
constexpr std::string_view kShortHeader = R"(Forum      : Sailing Forum
Section    : Wooden Boats
Subject    : Teak deck

To         : Sam Archer                
             INTERNET:sam.archer@harbour-boatyard.example
From       : José Alvarez                71234,567
Created    : 14-Jun-1995 , 19:20:44
This copy  : 15-Jun-1995 , 07:02:09
)";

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

// The rows of the message in the database, with its forum name (without
// one, see ForumMessageView.DatabaseRowsWithoutForumName).
constexpr std::string_view kRows = R"(files: id=1 path='{path}' canonical_path='{canonical}' kind='Forum message' size={size} modified='1995-07-01 12:00:00' modified_ns=804600000000000000 sha256='{sha256}' written_by='{written_by}' status=0 status_text='OK.' damage=NULL
messages: id=1 file_id=1 position=1 forum='Sailing Forum' section='Wooden Boats' message_id=316084 parent_id=316073 subject='Teak deck' from_name='José Alvarez' from_id='71234,567' created='1995-06-14 19:20:44' received='1995-06-15 07:02:09' reply_count=2 body='Scrub it with "salt" water, Sam.\n\nJosé ' thread_id=316065
recipients: message=1 position=1 kind='to' name='Sam Archer' address='INTERNET:sam.archer@harbour-boatyard.example'
)";

std::vector<Fixture> refusedTexts() {
  struct Case {
    const char* what;
    std::uint32_t messageSize;
    bool withText;
  } cases[] = {
      {"message size of a whole work buffer", 65504, true},
      {"message size 0", 0, true},
      {"no text in the file", 40, false},
  };
  std::vector<Fixture> fixtures;
  for (const Case& c : cases) {
    writer::ForumMessageFileFields layout = test::sampleMessage();
    layout.forum.messageSize = c.messageSize;
    if (!c.withText) layout.text.clear();
    fixtures.push_back({c.what, writer::forumMessageFile(layout)});
  }
  return fixtures;
}

std::string textCutShort() {
  writer::ForumMessageFileFields layout = test::sampleMessage();
  layout.forum.messageSize = 500;
  layout.text = "Just this.";
  return writer::forumMessageFile(layout);
}

std::string textThatWouldBeRefused() {
  writer::ForumMessageFileFields layout = test::sampleMessage();
  layout.forum.messageSize = 70000;
  return writer::forumMessageFile(layout);
}

}  // namespace forum_message

// ---------------------------------------------------------------------------
// The table.

/// A kind of single-message file: its sample, what the sample gives in
/// every output, and the files of its failure cases.
struct SingleMessageKind {
  const char* name;  ///< names the kind's cases
  FileType kind;
  const char* extension;  ///< of every file name, as ".ART"
  std::string (*sampleFile)();
  /// The bytes of the sample before its text: a file cut anywhere in them
  /// has broken headers.
  std::size_t (*headersLength)();
  // The sample's short report, full dump, export record and database rows.
  std::string_view shortReport;
  std::string_view fullReport;
  std::string_view record;
  std::string_view rows;
  std::string_view typeText;     ///< what the Type line names
  std::string_view shortHeader;  ///< the lines of the sample's short header
  /// Files with the sample's headers whose text is refused.
  std::vector<Fixture> (*refusedTexts)();
  /// A file whose text ends before the length it is given, and what of it
  /// is shown.
  std::string (*textCutShort)();
  std::string_view cutShortText;
  /// A file whose text would be refused if it were read.
  std::string (*textThatWouldBeRefused)();
};

void PrintTo(const SingleMessageKind& kind, std::ostream* os) { *os << kind.name; }

const SingleMessageKind kKinds[] = {
    {
        .name = "Article",
        .kind = FILE_DISPLAY_ARTICLE,
        .extension = ".ART",
        .sampleFile = article::sampleFile,
        .headersLength = article::headersLength,
        .shortReport = article::kShortReport,
        .fullReport = article::kFullReport,
        .record = article::kRecord,
        .rows = article::kRows,
        .typeText = "Display article file",
        .shortHeader = article::kShortHeader,
        .refusedTexts = article::refusedTexts,
        .textCutShort = article::textCutShort,
        .cutShortText = "Just this.",
        .textThatWouldBeRefused = article::textThatWouldBeRefused,
    },
    {
        .name = "Story",
        .kind = FILE_NEWS_STORY,
        .extension = ".STY",
        .sampleFile = story::sampleFile,
        .headersLength = story::headersLength,
        .shortReport = story::kShortReport,
        .fullReport = story::kFullReport,
        .record = story::kRecord,
        .rows = story::kRows,
        .typeText = "News story file",
        .shortHeader = story::kShortHeader,
        .refusedTexts = story::refusedTexts,
        .textCutShort = story::textCutShort,
        .cutShortText = "Only this much.",
        .textThatWouldBeRefused = story::textThatWouldBeRefused,
    },
    {
        .name = "ForumMessage",
        .kind = FILE_FORUM_MESSAGE,
        .extension = ".MSG",
        .sampleFile = forum_message::sampleFile,
        .headersLength = forum_message::headersLength,
        .shortReport = forum_message::kShortReport,
        .fullReport = forum_message::kFullReport,
        .record = forum_message::kRecord,
        .rows = forum_message::kRows,
        .typeText = "Forum message file",
        .shortHeader = forum_message::kShortHeader,
        .refusedTexts = forum_message::refusedTexts,
        .textCutShort = forum_message::textCutShort,
        .cutShortText = "Just this.",
        .textThatWouldBeRefused = forum_message::textThatWouldBeRefused,
    },
};

// The report of kind as a template, from its pieces: the opening rule and
// the file lines; the short header when withHeader; the text when it is
// given, under its rule; then the closing blank line and rule.
std::string reportTemplate(const SingleMessageKind& kind, bool withHeader,
                           std::optional<std::string_view> text) {
  std::string s = "{=}\n\nFile       : '{path}'\nType       : ";
  s += kind.typeText;
  s += '\n';
  if (withHeader) {
    s += '\n';
    s += kind.shortHeader;
  }
  if (text) {
    s += "\n{-}\n\n";
    s += *text;
    s += '\n';
  }
  s += "\n{=}\n";
  return s;
}

class SingleMessageView : public testing::TestWithParam<SingleMessageKind> {
 protected:
  const SingleMessageKind& kind() const { return GetParam(); }
  std::string fileName(const char* stem) const { return stem + std::string(kind().extension); }
};

std::string caseName(const testing::TestParamInfo<SingleMessageKind>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, SingleMessageView, testing::ValuesIn(kKinds), caseName);

TEST_P(SingleMessageView, WholeReportsAndRecordInEveryMode) {
  test::TempDir dir;
  const std::string path = dir.write(fileName("SAMPLE"), kind().sampleFile());
  test::expectWholeReportsInEveryMode(kind().kind, path, kind().shortReport, kind().fullReport,
                                      kind().record);
}

TEST_P(SingleMessageView, DatabaseRows) {
  test::TempDir dir;
  const std::string path = dir.write(fileName("SAMPLE"), kind().sampleFile());
  test::expectDatabaseRows(kind().kind, path, kind().rows, kind().name);
}

// Whatever the cut, neither a report nor a record is begun.
TEST_P(SingleMessageView, HeaderCutShortWritesNothing) {
  test::TempDir dir;
  const std::string whole = kind().sampleFile();
  const std::size_t headersEnd = kind().headersLength();
  ASSERT_LT(headersEnd, whole.size());
  for (std::size_t cut = 0; cut < headersEnd; ++cut) {
    const std::string path = dir.write(fileName("CUT"), whole.substr(0, cut));
    for (const CommandLine& cl : {CommandLine{}, CommandLine{.csv = true}}) {
      const test::ViewRun run = runView(kind().kind, path, cl);
      EXPECT_EQ(run.status, STATUS_HEADER_ERROR) << "cut at " << cut << ", csv " << cl.csv;
      EXPECT_EQ(run.out, "") << "cut at " << cut << ", csv " << cl.csv;
    }
  }
}

TEST_P(SingleMessageView, MissingFileIsAnOpenError) {
  test::TempDir dir;
  for (const CommandLine& cl : {CommandLine{}, CommandLine{.csv = true}}) {
    const test::ViewRun run = runView(kind().kind, dir.file(fileName("NONE")), cl);
    EXPECT_EQ(run.status, STATUS_OPEN_ERROR) << "csv " << cl.csv;
    EXPECT_EQ(run.out, "") << "csv " << cl.csv;
  }
}

// The report keeps the header block; the text and its rule are missing, the
// closing blank line and rule follow. No record is written.
TEST_P(SingleMessageView, RefusedTextKeepsTheHeaderAndWritesNoRecord) {
  const std::string expected = reportTemplate(kind(), true, std::nullopt);
  test::TempDir dir;
  for (const Fixture& c : kind().refusedTexts()) {
    const std::string path = dir.write(fileName("BAD"), c.bytes);

    const test::ViewRun report = runView(kind().kind, path);
    EXPECT_EQ(report.status, STATUS_BODY_ERROR) << c.what;
    EXPECT_REPORT(report.out, expand(expected, test::kUtf8, path), c.what);

    const test::ViewRun record = runView(kind().kind, path, {.csv = true});
    EXPECT_EQ(record.status, STATUS_BODY_ERROR) << c.what;
    EXPECT_EQ(record.out, "") << c.what;
  }
}

// A text that the end of the file cuts short is no error: what there is of
// it is shown, with and without the short header.
TEST_P(SingleMessageView, TextCutShortIsShownAsFarAsItGoes) {
  test::TempDir dir;
  const std::string path = dir.write(fileName("SHORT"), kind().textCutShort());
  for (bool withHeader : {true, false}) {
    const test::ViewRun run = runView(kind().kind, path, {.header = withHeader});
    const std::string what = withHeader ? "text cut short" : "text cut short, /NOH";
    EXPECT_EQ(run.status, STATUS_OK) << what;
    const std::string expected = reportTemplate(kind(), withHeader, kind().cutShortText);
    EXPECT_REPORT(run.out, expand(expected, test::kUtf8, path), what);
  }
}

// Without the header and the text, the text is not even read: one that would
// be refused costs nothing.
TEST_P(SingleMessageView, NoHeaderNoMessageLeavesTheTextUnread) {
  test::TempDir dir;
  const std::string path = dir.write(fileName("UNREAD"), kind().textThatWouldBeRefused());
  const std::string expected = reportTemplate(kind(), false, std::nullopt);
  for (const OutputMode& mode : test::kAllModes) {
    const test::ViewRun run =
        runView(kind().kind, path, test::inMode(mode, {.header = false, .message = false}));
    const std::string what = std::string("/NOH /NOM in ") + mode.name;
    EXPECT_EQ(run.status, STATUS_OK) << what;
    EXPECT_REPORT(run.out, expand(expected, mode, path), what);
  }
}

// ---------------------------------------------------------------------------
// What only the article and the story do.

TEST(ArticleView, NotReadBitDoesNotChangeTheTextLength) {
  // The file holds more than the presentation size: only that much is text.
  for (bool notRead : {false, true}) {
    writer::ArticleFileFields layout = test::sampleArticle();
    layout.notRead = notRead;
    layout.presentationSize = 10;
    test::TempDir dir;
    const std::string path = dir.write("ARTICLE.ART", writer::articleFile(layout));
    const test::ViewRun run = runView(FILE_DISPLAY_ARTICLE, path, {.csv = true});
    EXPECT_EQ(run.status, STATUS_OK) << notRead;
    EXPECT_TRUE(run.out.ends_with(",\"Our sysop \"\n")) << notRead << "\n" << run.out;
  }
}

TEST(StoryView, MarginAndLineLength) {
  test::TempDir dir;
  const std::string path = dir.write("NEWS.STY", story::sampleFile());
  // A margin before every line but the blank ones the view writes itself;
  // rules and text keep to 64 columns behind it.
  constexpr std::string_view expected = R"(   {=}

   File       : '{path}'
   Type       : News story file

   News source: Coastal Wire
   Creator    : News Desk
   Subject    : Café pier reopens
   Created    : 20-Jun-1995 , 18:42:05

   {-}

   "René Martin" reopens the old harbour pier on Monday, after the
   winter storms broke it in two. 

   {=}
)";
  const test::ViewRun run =
      runView(FILE_NEWS_STORY, path, {.cp437 = true, .margin = 3, .lineLength = 65});
  EXPECT_EQ(run.status, STATUS_OK);
  EXPECT_REPORT(run.out, expand(expected, test::kCp437, path, 64), "margin 3, line length 65");
}

}  // namespace
}  // namespace fileclerk
