// The check of a run's files as a user runs it: the line of every file, the
// verbose form, the exit statuses, and that nothing else is written.
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "writer/cabinet_writer.h"
#include "writer/email_writer.h"
#include "writer/examples.h"
#include "writer/forum_message_writer.h"
#include "writer/story_writer.h"

namespace fileclerk {
namespace {

using test::runFileclerk;
using test::TempDir;
using namespace writer;

std::string forumWithText(const std::string& text) {
  ForumMessageFileFields layout;
  layout.text = text;
  return forumMessageFile(layout);
}

TEST(CheckRun, OneLinePerFileAndTheExitStatusOfTheWorst) {
  TempDir dir;
  ASSERT_TRUE(writeExamples(dir.path()));
  const std::string whole = forumWithText("A whole text.\r\n");
  dir.write("CUT.MSG", whole.substr(0, whole.size() - 4));
  dir.write("NULL.MSG", forumWithText(std::string("Before\0after.\r\n", 15)));
  dir.write("TAIL.MSG", whole + "junk");
  dir.write("OTHER.TXT", "just a text file\n");

  auto good = runFileclerk({"--check", "ARTICLE.ART", "FORUM.MSG", "MAIL.MSG", "NEWS.STY",
                            "THREAD.THR"},
                           dir.path());
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.out,
            "ARTICLE.ART: ok\nFORUM.MSG: ok\nMAIL.MSG: ok\nNEWS.STY: ok\nTHREAD.THR: ok\n");
  EXPECT_EQ(good.err, "");

  const std::size_t textAt = whole.size() - 15;
  auto bad = runFileclerk({"/check", "CUT.MSG", "NULL.MSG", "TAIL.MSG", "OTHER.TXT", "GONE.MSG",
                           "FORUM.MSG"},
                          dir.path());
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out,
            "CUT.MSG: damaged: message 1, offset " + std::to_string(textAt) +
                ": the text is cut short (11 of its 15 bytes)\n"
                "NULL.MSG: damaged: message 1, offset " + std::to_string(textAt + 6) +
                ": a NUL byte ends the text after 6 of its 15 bytes\n"
                "TAIL.MSG: damaged: message 1, offset " + std::to_string(whole.size()) +
                ": 4 bytes after the text that belong to no record\n"
                "OTHER.TXT: not a filing-cabinet file\n"
                "GONE.MSG: Error: File not found\n"
                "FORUM.MSG: ok\n");
  EXPECT_EQ(bad.err, "");

  // Not a filing-cabinet file alone is enough for status 1.
  EXPECT_EQ(runFileclerk({"--check", "OTHER.TXT"}, dir.path()).status, 1);
}

TEST(CheckRun, VerboseGivesEveryFindingItsOwnLine) {
  TempDir dir;
  // Damage and an unusual finding in one file; only an unusual one in the other.
  ForumMessageFileFields layout;
  layout.common.creationDate = DateStamp{0, 0, 25, 1, 1, 25};
  layout.text = "Text.\r\n";
  const std::string file = forumMessageFile(layout);
  dir.write("BOTH.MSG", file.substr(0, file.size() - 2));
  EmailFileFields lone;
  lone.email.items[0].itemSize = 3;
  dir.write("LONE.MSG", emailFile(lone));

  auto r = runFileclerk({"BOTH.MSG", "LONE.MSG", "--check", "--verbose"}, dir.path());
  EXPECT_EQ(r.status, 1);
  const std::size_t textAt = file.size() - 7;
  const std::size_t areaAt = emailFile(lone).size() - lone.text.size();
  EXPECT_EQ(r.out, "BOTH.MSG: damaged\n"
                   "  unusual: offset 10: creation date is no valid date (1995-01-01 25:00:00)\n"
                   "  damage: message 1, offset " + std::to_string(textAt) +
                       ": the text is cut short (5 of its 7 bytes)\n"
                       "LONE.MSG: ok\n"
                       "  unusual: message 1, item 1, offset " + std::to_string(areaAt) +
                       ": the lone item gives a size of 3 bytes, its text area holds 8 (the "
                       "whole area is read)\n");
  EXPECT_EQ(r.err, "");

  // Without --verbose the unusual finding is not shown, and the file is ok.
  auto plain = runFileclerk({"--check", "LONE.MSG"}, dir.path());
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out, "LONE.MSG: ok\n");
}

TEST(CheckRun, AFileThatCannotBeReadGivesItsStatus) {
  TempDir dir;
  // More recipients than are read: not damage, but the file cannot be read.
  EmailFileFields crowded;
  crowded.message.primary.assign(127, RecipientFields{});
  dir.write("CROWDED.MSG", emailFile(crowded));
  auto r = runFileclerk({"--check", "CROWDED.MSG"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "CROWDED.MSG: Error reading message header\n");
  EXPECT_EQ(r.err, "");
}

TEST(CheckRun, UsageErrorsAndWhatTheCheckReplaces) {
  TempDir dir;
  auto none = runFileclerk({"--check"}, dir.path());
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "\nError: No filename given.\n");

  auto unknown = runFileclerk({"--check", "--frobnicate", "x"}, dir.path());
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.out, "");

  // The check replaces the export and the database; -o takes its lines.
  dir.write("F.MSG", forumWithText("Text.\r\n"));
  auto withDb = runFileclerk({"--check", "/DB", "--sqlite=" + dir.file("x.db"), "F.MSG"},
                             dir.path());
  EXPECT_EQ(withDb.status, 0);
  EXPECT_EQ(withDb.out, "F.MSG: ok\n");
  EXPECT_EQ(withDb.err, "");
  EXPECT_FALSE(test::fileExists(dir.file("x.db")));
  auto toFile = runFileclerk({"--check", "-o", "lines.txt", "F.MSG"}, dir.path());
  EXPECT_EQ(toFile.status, 0);
  EXPECT_EQ(toFile.out, "");
  EXPECT_EQ(test::readFile(dir.file("lines.txt")), "F.MSG: ok\n");
}

// A folder tree: without --recursive the folder gets its line like a file
// that cannot be read; with it, every filing-cabinet file of the tree gets
// one (other files that the walk comes upon pass without a word).
TEST(CheckRun, FolderTrees) {
  TempDir dir;
  ASSERT_TRUE(test::makeFolder(dir.file("tree")));
  ASSERT_TRUE(test::makeFolder(dir.file("tree/sub")));
  const std::string whole = forumWithText("Text.\r\n");
  dir.write("tree/A.MSG", whole);
  dir.write("tree/sub/B.MSG", whole.substr(0, 40));
  dir.write("tree/sub/notes.txt", "notes\n");
  auto flat = runFileclerk({"--check", "tree"}, dir.path());
  EXPECT_EQ(flat.status, 1);
  EXPECT_EQ(flat.out, "tree: Error: Is a folder (use --recursive)\n");
  EXPECT_EQ(flat.err, "");
  auto deep = runFileclerk({"--check", "-r", "tree"}, dir.path());
  EXPECT_EQ(deep.status, 1);
  EXPECT_EQ(deep.out, "tree/A.MSG: ok\n"
                      "tree/sub/B.MSG: damaged: offset 0: the file ends 40 bytes into the common "
                      "header\n");
  EXPECT_EQ(deep.err, "");
}

// The property of the check as a user sees it: one run over the sample
// e-mail cut at every byte says damaged for each cut.
TEST(CheckRun, EveryCutOfTheSampleEMailIsDamaged) {
  TempDir samples;
  ASSERT_TRUE(writeExamples(samples.path()));
  const std::string bytes = test::readFile(samples.file("MAIL.MSG"));
  TempDir dir;
  std::vector<std::string> args{"--check"};
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    const std::string name = "CUT" + std::to_string(length);
    dir.write(name, bytes.substr(0, length));
    args.push_back(name);
  }
  auto r = runFileclerk(args, dir.path());
  EXPECT_EQ(r.status, 1);
  std::size_t lines = 0;
  std::size_t start = 0;
  for (std::size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = r.out.substr(start, end - start);
    EXPECT_NE(line.find(": damaged: "), std::string::npos) << line;
    ++lines;
  }
  EXPECT_EQ(lines, bytes.size());
}

}  // namespace
}  // namespace fileclerk
