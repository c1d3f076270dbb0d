// The display article view: the whole short report, full dump and export
// record in every output mode, the 'Not read' bit, and what stays written on
// each failure.
#include "views/article_view.h"

#include <gtest/gtest.h>

#include "views/report_template.h"
#include "writer/story_writer.h"

namespace fileclerk {
namespace {

// Writes display articles into a temporary folder, runs the article view over them and compares
// the status and the output with expected text. sampleArticle gives one well-formed article; the
// tests for odd input change a field of it or cut the bytes written from it, so that a failure
// points to that one change. The expected texts are templates: places such as {path}, {=} and {-}
// are filled in for an output mode before the comparison. Report and CSV record are made from the
// same file, and only the command line tells them apart.
constexpr FileType kKind = FILE_DISPLAY_ARTICLE;

using test::expand;
using test::OutputMode;
using test::runView;
using writer::ArticleFileFields;

// The 'Not read' bit is set: the text is read whole all the same.
ArticleFileFields sampleArticle() {
  ArticleFileFields layout;
  layout.common.subject = "Welcome aboard";
  layout.common.creatorName = "Forum Staff";
  layout.common.creatorAddress = "76000,100";
  layout.common.serviceName = "Sailing Forum";
  layout.common.creationDate = writer::makeStamp(1995, 5, 2, 10, 0, 0);
  layout.common.receiptDate = writer::makeStamp(1995, 6, 12, 9, 1, 58);
  layout.notRead = true;
  // The four lines take 24 + 12 + 2 + 10 = 48 bytes, which is the Presentation Size in
  // kFullReport, so a change here needs a change there. The blank after \xE9 also ends the hex
  // escape.
  layout.text =
      "Our sysop Ren\xE9 answers\r\n"
      "questions.\r\n"
      "\r\n"
      "Welcome!\r\n";
  return layout;
}

// A single line end within a paragraph becomes a blank, so "answers" and "questions." share a
// line, while the empty line keeps the paragraphs apart. The last line end turns into the blank
// after "Welcome!"; an editor that strips trailing blanks would break the comparison.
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

TEST(ArticleView, WholeReportsAndRecordInEveryMode) {
  test::TempDir dir;
  const std::string path = dir.write("ARTICLE.ART", writer::articleFile(sampleArticle()));
  test::expectWholeReportsInEveryMode(kKind, path, kShortReport, kFullReport, kRecord);
}

// The rows of the article in the database: the service as author.
constexpr std::string_view kRows = R"(files: id=1 path='{path}' canonical_path='{canonical}' kind='Display article' size={size} modified='1995-07-01 12:00:00' modified_ns=804600000000000000 sha256='{sha256}' written_by='{written_by}' status=0 status_text='OK.' damage=NULL
messages: id=1 file_id=1 position=1 forum=NULL section=NULL message_id=NULL parent_id=NULL subject='Welcome aboard' from_name='Sailing Forum' from_id=NULL created='1995-05-02 10:00:00' received='1995-06-12 09:01:58' reply_count=NULL body='Our sysop René answers questions.\n\nWelcome! ' thread_id=NULL
)";

// The modified value in kRows is the text of kDatabaseFileTime, and modified_ns is the same moment
// in nanoseconds since 1970, UTC: 804600000 seconds.
TEST(ArticleView, DatabaseRows) {
  test::TempDir dir;
  const std::string path = dir.write("ARTICLE.ART", writer::articleFile(sampleArticle()));
  test::expectDatabaseRows(kKind, path, kRows, "article");
}

TEST(ArticleView, NotReadBitDoesNotChangeTheTextLength) {
  // The file holds more than the presentation size: only that much is text.
  for (bool notRead : {false, true}) {
    ArticleFileFields layout = sampleArticle();
    layout.notRead = notRead;
    // The sample text has 48 bytes, of which the first 10 are exactly "Our sysop " with its blank.
    // A bit leaking into the length would make the record's last field longer than that.
    layout.presentationSize = 10;
    test::TempDir dir;
    const std::string path = dir.write("ARTICLE.ART", writer::articleFile(layout));
    const test::ViewRun run = runView(kKind, path, {.csv = true});
    EXPECT_EQ(run.status, STATUS_OK) << notRead;
    EXPECT_TRUE(run.out.ends_with(",\"Our sysop \"\n")) << notRead << "\n" << run.out;
  }
}

TEST(ArticleView, HeaderCutShortWritesNothing) {
  test::TempDir dir;
  const ArticleFileFields layout = sampleArticle();
  const std::string whole = writer::articleFile(layout);
  // The text stands last in the file, so taking its length off the whole leaves the length of the
  // header.
  const std::size_t headerEnd = whole.size() - layout.text.size();
  // The cuts run from an empty file to one byte short of the header. A cut at headerEnd itself is
  // left out: the header would be whole, and a file without text ends in STATUS_BODY_ERROR
  // instead.
  for (std::size_t cut = 0; cut < headerEnd; ++cut) {
    const std::string path = dir.write("CUT.ART", whole.substr(0, cut));
    for (const CommandLine& cl : {CommandLine{}, CommandLine{.csv = true}}) {
      const test::ViewRun run = runView(kKind, path, cl);
      EXPECT_EQ(run.status, STATUS_HEADER_ERROR) << "cut at " << cut;
      EXPECT_EQ(run.out, "") << "cut at " << cut;
    }
  }
  // file() only builds the name and creates nothing, so this is a file that cannot be opened,
  // unlike the empty file of cut 0, which is a header error.
  const test::ViewRun missing = runView(kKind, dir.file("NONE.ART"));
  EXPECT_EQ(missing.status, STATUS_OPEN_ERROR);
  EXPECT_EQ(missing.out, "");
}

TEST(ArticleView, RefusedTextKeepsTheHeaderAndWritesNoRecord) {
  struct Case {
    const char* what;
    std::uint32_t presentationSize;
    bool withText;
  } cases[] = {
      {"presentation size of a whole work buffer", 65504, true},
      {"presentation size 0", 0, true},
      {"no text in the file", 40, false},
  };
  // The header block is written before the text is loaded, so it stays. The separator {-} belongs
  // to the text and is missing, but the closing line of the frame still comes.
  constexpr std::string_view expected = R"({=}

File       : '{path}'
Type       : Display article file

Service    : Sailing Forum
Creator    : Forum Staff
Subject    : Welcome aboard
Created    : 02-May-1995 , 10:00:00

{=}
)";
  test::TempDir dir;
  for (const Case& c : cases) {
    ArticleFileFields layout = sampleArticle();
    layout.presentationSize = c.presentationSize;
    // The header goes on claiming 40 bytes, so the view finds a valid size with nothing behind it.
    if (!c.withText) layout.text.clear();
    const std::string path = dir.write("BAD.ART", writer::articleFile(layout));

    const test::ViewRun report = runView(kKind, path);
    EXPECT_EQ(report.status, STATUS_BODY_ERROR) << c.what;
    EXPECT_REPORT(report.out, expand(expected, test::kUtf8, path), c.what);

    const test::ViewRun record = runView(kKind, path, {.csv = true});
    EXPECT_EQ(record.status, STATUS_BODY_ERROR) << c.what;
    // A record carries the text as its last field, so unlike the report it cannot be written in
    // part.
    EXPECT_EQ(record.out, "") << c.what;
  }
}

TEST(ArticleView, TextCutShortIsAccepted) {
  ArticleFileFields layout = sampleArticle();
  // The size promises 500 bytes and the file has 10. What is there counts as the text, with
  // STATUS_OK; only a file with no text at all is refused.
  layout.presentationSize = 500;
  layout.text = "Just this.";
  test::TempDir dir;
  const std::string path = dir.write("SHORT.ART", writer::articleFile(layout));
  const test::ViewRun run = runView(kKind, path, {.header = false});
  EXPECT_EQ(run.status, STATUS_OK);
  constexpr std::string_view expected = R"({=}

File       : '{path}'
Type       : Display article file

{-}

Just this.

{=}
)";
  EXPECT_REPORT(run.out, expand(expected, test::kUtf8, path), "text cut short, /NOH");
}

TEST(ArticleView, NoHeaderNoMessageLeavesTheTextUnread) {
  ArticleFileFields layout = sampleArticle();
  layout.presentationSize = 70000;  // would be refused if it were read
  test::TempDir dir;
  const std::string path = dir.write("ARTICLE.ART", writer::articleFile(layout));
  constexpr std::string_view expected = R"({=}

File       : '{path}'
Type       : Display article file

{=}
)";
  const test::ViewRun run = runView(kKind, path, {.header = false, .message = false, .ansi = true});
  EXPECT_EQ(run.status, STATUS_OK);
  EXPECT_REPORT(run.out, expand(expected, test::kAnsi, path), "/NOH /NOM");
}

}  // namespace
}  // namespace fileclerk
