// The news story view: the whole short report, full dump and export record
// in every output mode, and what stays written on each failure.
#include "views/story_view.h"

#include <gtest/gtest.h>

#include "views/report_template.h"
#include "writer/story_writer.h"

namespace fileclerk {
namespace {

constexpr FileType kKind = FILE_NEWS_STORY;

using test::expand;
using test::OutputMode;
using test::runView;
using writer::NewsStoryFileFields;

NewsStoryFileFields sampleStory() {
  NewsStoryFileFields layout;
  layout.common.subject = "Harbour news";
  layout.common.creatorName = "News Desk";
  layout.common.creatorAddress = "NEWS";
  layout.common.serviceName = "Online Service";
  layout.common.creationDate = writer::makeStamp(1995, 6, 21, 7, 30, 0);
  layout.common.receiptDate = writer::makeStamp(1995, 6, 21, 8, 5, 12);
  layout.common.presentationSize = 57;
  layout.story.prefixWord = 0xABCD;  // never shown
  layout.story.storyNumber = 90417;
  layout.story.creationDate = writer::makeStamp(1995, 6, 20, 18, 42, 5);
  layout.story.wireId = "Coastal Wire";
  layout.story.title = "Caf\xE9 pier reopens";
  layout.story.storySize = 200;
  layout.text =
      "\"Ren\xE9 Martin\" reopens the old harbour pier on Monday, after\r\n"
      "the winter storms broke it in two.\r\n";
  return layout;
}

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

TEST(StoryView, WholeReportsAndRecordInEveryMode) {
  test::TempDir dir;
  const std::string path = dir.write("NEWS.STY", writer::storyFile(sampleStory()));
  test::expectWholeReportsInEveryMode(kKind, path, kShortReport, kFullReport, kRecord);
}

// The rows of the story in the database: the story's own title and date,
// the creator as author, no forum, ids, recipients or items.
constexpr std::string_view kRows = R"(files: id=1 path='{path}' canonical_path='{canonical}' kind='News story' size={size} modified='1995-07-01 12:00:00' modified_ns=804600000000000000 sha256='{sha256}' written_by='{written_by}' status=0 status_text='OK.' damage=NULL
messages: id=1 file_id=1 position=1 forum=NULL section=NULL message_id=NULL parent_id=NULL subject='Café pier reopens' from_name='News Desk' from_id=NULL created='1995-06-20 18:42:05' received=NULL reply_count=NULL body='"René Martin" reopens the old harbour pier on Monday, after the winter storms broke it in two. ' thread_id=NULL
findings: file_id=1 message=1 item=NULL offset=116 kind='body-length' severity='unusual' text='a body length of 97 bytes, less than the story size 200'
)";

TEST(StoryView, DatabaseRows) {
  test::TempDir dir;
  const std::string path = dir.write("NEWS.STY", writer::storyFile(sampleStory()));
  test::expectDatabaseRows(kKind, path, kRows, "story");
}

TEST(StoryView, MarginAndLineLength) {
  test::TempDir dir;
  const std::string path = dir.write("NEWS.STY", writer::storyFile(sampleStory()));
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
  const test::ViewRun run = runView(kKind, path, {.cp437 = true, .margin = 3, .lineLength = 65});
  EXPECT_EQ(run.status, STATUS_OK);
  EXPECT_REPORT(run.out, expand(expected, test::kCp437, path, 64), "margin 3, line length 65");
}

TEST(StoryView, HeaderCutShortWritesNothing) {
  test::TempDir dir;
  const NewsStoryFileFields layout = sampleStory();
  const std::string whole = writer::storyFile(layout);
  const std::size_t headersEnd = whole.size() - 4 - layout.text.size();
  for (std::size_t cut = 0; cut < headersEnd; ++cut) {
    const std::string path = dir.write("CUT.STY", whole.substr(0, cut));
    for (const CommandLine& cl : {CommandLine{}, CommandLine{.csv = true}}) {
      const test::ViewRun run = runView(kKind, path, cl);
      EXPECT_EQ(run.status, STATUS_HEADER_ERROR) << "cut at " << cut;
      EXPECT_EQ(run.out, "") << "cut at " << cut;
    }
  }
}

TEST(StoryView, MissingFileIsAnOpenError) {
  test::TempDir dir;
  const test::ViewRun run = runView(kKind, dir.file("NONE.STY"));
  EXPECT_EQ(run.status, STATUS_OPEN_ERROR);
  EXPECT_EQ(run.out, "");
}

// The report of a story whose body is refused: the header block stays, the
// text and its rule are missing, the closing blank line and rule follow.
constexpr std::string_view kReportWithoutText = R"({=}

File       : '{path}'
Type       : News story file

News source: Coastal Wire
Creator    : News Desk
Subject    : Café pier reopens
Created    : 20-Jun-1995 , 18:42:05

{=}
)";

TEST(StoryView, RefusedBodyKeepsTheHeaderAndWritesNoRecord) {
  struct Case {
    const char* what;
    std::uint32_t storySize;
    std::optional<std::uint32_t> bodyLength;
    std::size_t cutTo;  // keep only this many bytes of the file; 0 keeps all
  } cases[] = {
      {"story size of a whole work buffer", 65504, std::nullopt, 0},
      {"body one above the story size", 50, 51, 0},
      {"body length 0", 50, 0, 0},
      {"body length cut short", 50, std::nullopt, 2},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    NewsStoryFileFields layout = sampleStory();
    layout.story.storySize = c.storySize;
    layout.bodyLength = c.bodyLength;
    std::string bytes = writer::storyFile(layout);
    if (c.cutTo) bytes.resize(bytes.size() - layout.text.size() - 4 + c.cutTo);
    const std::string path = dir.write("BAD.STY", bytes);

    test::ViewRun report = runView(kKind, path);
    EXPECT_EQ(report.status, STATUS_BODY_ERROR) << c.what;
    EXPECT_REPORT(report.out, expand(kReportWithoutText, test::kUtf8, path), c.what);

    test::ViewRun record = runView(kKind, path, {.csv = true});
    EXPECT_EQ(record.status, STATUS_BODY_ERROR) << c.what;
    EXPECT_EQ(record.out, "") << c.what;
  }
}

TEST(StoryView, BodyCutShortIsShownAsFarAsItGoes) {
  NewsStoryFileFields layout = sampleStory();
  layout.bodyLength = 150;  // within the story size of 200; the file ends first
  layout.text = "Only this\r\nmuch.";
  test::TempDir dir;
  const std::string path = dir.write("SHORT.STY", writer::storyFile(layout));
  constexpr std::string_view expected = R"({=}

File       : '{path}'
Type       : News story file

News source: Coastal Wire
Creator    : News Desk
Subject    : Café pier reopens
Created    : 20-Jun-1995 , 18:42:05

{-}

Only this much.

{=}
)";
  const test::ViewRun run = runView(kKind, path);
  EXPECT_EQ(run.status, STATUS_OK);
  EXPECT_REPORT(run.out, expand(expected, test::kUtf8, path), "body cut short");
}

TEST(StoryView, NoHeaderNoMessageLeavesTheBodyUnread) {
  NewsStoryFileFields layout = sampleStory();
  layout.bodyLength = 0;  // a damaged body; it is not read
  test::TempDir dir;
  const std::string path = dir.write("NEWS.STY", writer::storyFile(layout));
  constexpr std::string_view expected = R"({=}

File       : '{path}'
Type       : News story file

{=}
)";
  const test::ViewRun run = runView(kKind, path, {.header = false, .message = false});
  EXPECT_EQ(run.status, STATUS_OK);
  EXPECT_REPORT(run.out, expand(expected, test::kUtf8, path), "/NOH /NOM");
}

}  // namespace
}  // namespace fileclerk
