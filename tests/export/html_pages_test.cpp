// The pages of the HTML archive compared whole against the pages kept in
// tests/export/golden/: a file page of each kind (an e-mail, a forum
// message, a thread with its reply tree, damaged files and a file that is no
// filing-cabinet file), the indexes (the files; the messages by month, by
// author and by subject, each under its contents page) and the stylesheet,
// all from one
// run over fixtures made by the project's writer.
//
// After a change to the pages that is meant, run the test once with
// FILECLERK_UPDATE_GOLDEN=1 in the environment: it then writes the pages of
// this build into the golden folder instead of comparing, and the diff of
// the folder shows what changed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "export/html_fixtures.h"
#include "support/test_support.h"
#include "writer/cabinet_writer.h"

namespace fileclerk {
namespace {

using test::readFile;
using test::runFileclerk;
using test::TempDir;

const std::string kGoldenDir = FILECLERK_GOLDEN_DIR;

// The run's files, in the order given; each golden page is named as the
// archive names it.
struct Input {
  const char* name;
  std::string bytes;
};

std::vector<Input> inputs() {
  return {
      {"HOSTILE.MSG", test::hostileEmail()},      {"NOTICE.MSG", test::noticeForumMessage()},
      {"SHAPES.THR", test::shapesThread()},       {"CUT.THR", test::damagedThread()},
      {"SHORT.MSG", test::shortForumMessage()},   {"NOTES.TXT", "Not a filing-cabinet file.\n"},
  };
}

const char* const kPages[] = {
    "0001-hostile-msg.html", "0002-notice-msg.html", "0003-shapes-thr.html",
    "0004-cut-thr.html",     "0005-short-msg.html",  "0006-notes-txt.html",
    "index.html",            "by-date.html",         "by-author.html",
    "by-subject.html",       "date-1994-03.html",    "date-1994-04.html",
    "date-none.html",        "authors-a.html",       "authors-b.html",
    "authors-d.html",        "authors-n.html",       "authors-o.html",
    "authors-other.html",    "authors-w.html",       "subjects-c.html",
    "subjects-n.html",       "subjects-other.html",  "subjects-s.html",
    "search.html",           "search-m-1.js",        "search-w-ni.js",
    "thread-3b1376f6-74565.html", "thread-a384dc16-74565.html",
};

bool updating() {
  const char* update = std::getenv("FILECLERK_UPDATE_GOLDEN");
  return update != nullptr && *update != '\0' && std::string(update) != "0";
}

TEST(HtmlPages, EveryPageAsItsGolden) {
  TempDir dir;
  std::vector<std::string> args;
  for (const Input& input : inputs()) {
    dir.write(input.name, input.bytes);
    args.emplace_back(input.name);
  }
  args.emplace_back("--html=site");
  // Run in the folder of the inputs, so that the pages name them as given.
  const test::RunOutcome run = runFileclerk(args, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  // The status lines of every run, then the archive's line.
  EXPECT_EQ(run.err,
            "CUT.THR      - Error reading message body\n"
            "NOTES.TXT    - Error: Invalid file format\n"
            "6 files and 12 messages written to the archive.\n");

  std::set<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(dir.file("site")))
    written.insert(entry.path().filename().string());
  // Of the word lists of the search one is compared (the words that start
  // with "ni"); the others are many and of the same kind.
  for (auto it = written.begin(); it != written.end();) {
    if (it->rfind("search-w-", 0) == 0 && *it != "search-w-ni.js")
      it = written.erase(it);
    else
      ++it;
  }
  std::set<std::string> expected(std::begin(kPages), std::end(kPages));
  expected.insert(".fileclerk-manifest");
  // The search's script is src/export/archive_search.js as it is; the
  // browser test runs it. The stylesheet is src/export/archive.css as it is.
  expected.insert("search.js");
  expected.insert("style.css");
  EXPECT_EQ(written, expected);
  EXPECT_EQ(readFile(dir.file("site/style.css")),
            readFile(kGoldenDir + "/../../../src/export/archive.css"));

  for (const char* name : kPages) {
    SCOPED_TRACE(name);
    const std::string page = readFile(dir.file("site/") + name);
    const std::string golden = kGoldenDir + "/" + name;
    if (updating()) {
      ASSERT_TRUE(writer::saveFile(golden, page)) << golden;
      continue;
    }
    ASSERT_TRUE(test::fileExists(golden)) << golden;
    EXPECT_EQ(page, readFile(golden));
  }
}

}  // namespace
}  // namespace fileclerk
