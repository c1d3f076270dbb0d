// The archive folder belongs to one run at a time, and to fileclerk only
// where fileclerk wrote: a file it did not write, or one changed since, is
// never replaced or removed, --force or not.
#include "export/html_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "export/html_fixtures.h"
#include "support/test_support.h"
#include "writer/cabinet_writer.h"
#include "writer/forum_message_writer.h"

namespace fileclerk {
namespace {

using test::readFile;
using test::runFileclerk;
using test::TempDir;

std::string forumMessage(const std::string& subject) {
  writer::ForumMessageFileFields layout;
  layout.common.subject = subject;
  layout.message.subject = subject;
  return writer::forumMessageFile(layout);
}

struct FolderCase {
  const char* what;
  // Prepares the folder site after a first run into it; gives the name of
  // the file that must be refused and kept, and its content.
  std::function<void(const std::string& site)> change;
  const char* name;
  bool force;
};

TEST(ArchiveFolderOwnership, AFileFileclerkDidNotWriteIsNeverReplacedOrRemoved) {
  const auto userFile = [](const char* name, bool firstRun) {
    return [name, firstRun](const std::string& site) {
      if (!firstRun) {
        ASSERT_EQ(::mkdir(site.c_str(), 0755), 0);
      }
      writer::saveFile(site + "/" + name, "the user's own\n");
    };
  };
  const std::vector<FolderCase> cases = {
      // A folder of the user's own that bears the archive's names.
      {"own index", userFile("index.html", false), "index.html", true},
      {"own stylesheet", userFile("style.css", false), "style.css", true},
      {"own page", userFile("0001-t-thr.html", false), "0001-t-thr.html", true},
      {"own page, no force", userFile("0001-t-thr.html", false), "0001-t-thr.html", false},
      // The archive's page, changed by its user since: longer, or of the
      // same size.
      {"same size",
       [](const std::string& site) {
         std::string page = readFile(site + "/0001-t-thr.html");
         page[page.size() - 2] = 'X';
         // Past the tick of the file system's clock: the time tells.
         ::usleep(20000);
         writer::saveFile(site + "/0001-t-thr.html", page);
       },
       "0001-t-thr.html", true},
      {"changed page",
       [](const std::string& site) {
         writer::saveFile(site + "/0001-t-thr.html",
                          readFile(site + "/0001-t-thr.html") + "my notes\n");
       },
       "0001-t-thr.html", true},
      // A name added to the manifest, without or with a record, is not made
      // the archive's by that.
      {"listed by name",
       [](const std::string& site) {
         writer::saveFile(site + "/thesis.txt", "the user's own\n");
         writer::saveFile(site + "/.fileclerk-manifest",
                          readFile(site + "/.fileclerk-manifest") + "thesis.txt\n");
       },
       "thesis.txt", false},
      {"listed with a record",
       [](const std::string& site) {
         writer::saveFile(site + "/notes.html", "the user's own\n");
         writer::saveFile(site + "/.fileclerk-manifest",
                          readFile(site + "/.fileclerk-manifest") + "notes.html 15 " +
                              std::string(64, 'a') + "\n");
       },
       "notes.html", false},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string thread = dir.write("T.THR", test::treeThread());
    const std::string site = dir.file("site");
    const bool firstRun = std::string(c.what).rfind("own", 0) != 0;
    if (firstRun) {
      ASSERT_EQ(runFileclerk({thread, "--html=" + site}).status, 0);
    }
    c.change(site);
    const std::string kept = readFile(site + "/" + c.name);
    std::vector<std::string> args = {thread, "--html=" + site};
    if (c.force) args.push_back("--force");
    const test::RunOutcome run = runFileclerk(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "Not written by fileclerk: " + site + "/" + c.name +
                  "\n\nError: The archive folder holds files that fileclerk did not write under "
                  "names that it would replace or remove; they stay as they are.\n");
    EXPECT_EQ(readFile(site + "/" + c.name), kept);
  }
}

TEST(ArchiveFolderOwnership, ARunThatBrokeOffLeavesItsPagesRecognised) {
  TempDir dir;
  const std::string thread = dir.write("T.THR", test::treeThread());
  const std::string site = dir.file("site");
  ASSERT_EQ(runFileclerk({thread, "--html=" + site}).status, 0);
  // As a run killed before its end leaves it: the records of the pages it
  // put in place, added to the manifest of the run before.
  const std::string full = readFile(site + "/.fileclerk-manifest");
  const std::size_t first = full.find('\n') + 1;
  writer::saveFile(site + "/.fileclerk-manifest", full.substr(first) + full.substr(0, first));
  const test::RunOutcome again = runFileclerk({thread, "--html=" + site});
  EXPECT_EQ(again.status, 0) << again.err;
  // The same files and digests; the inodes and times are the new files'.
  const auto digests = [](const std::string& manifest) {
    std::string kept;
    for (std::size_t at = 0; at < manifest.size();) {
      const std::size_t end = manifest.find('\n', at);
      const std::string line = manifest.substr(at, end - at);
      kept += line.substr(0, line.rfind(' ')) + "\n";
      at = end + 1;
    }
    return kept;
  };
  EXPECT_EQ(digests(readFile(site + "/.fileclerk-manifest")), digests(full));
}

// The manifest's line of the page, changed by edit; the run after it
// replaces the page when the changed line still records it as fileclerk's,
// and refuses when it does not.
TEST(ArchiveFolderOwnership, TheManifestsLastRecordOfANameDecides) {
  const std::string page = "0001-t-thr.html";
  // The line of the page: its name, size, digest and stamp.
  const auto lineOf = [&](const std::string& manifest) {
    const std::size_t at = manifest.find(page + " ");
    return manifest.substr(at, manifest.find('\n', at) - at);
  };
  const auto withoutStamp = [](const std::string& line) { return line.substr(0, line.rfind(' ')); };
  const std::string wrongDigest = std::string(64, 'a');
  struct Case {
    const char* what;
    std::function<std::string(const std::string& manifest, const std::string& line)> edit;
    bool ours;
  };
  const std::vector<Case> cases = {
      // A stamp not as fileclerk writes it is no stamp: the digest decides.
      {"stamp with a leading zero",
       [&](const std::string& m, const std::string& line) {
         const std::size_t space = line.rfind(' ');
         std::string changed = line.substr(0, space + 1) + "0" + line.substr(space + 1);
         return m.substr(0, m.find(line)) + changed + m.substr(m.find(line) + line.size());
       },
       true},
      {"stamp of no numbers",
       [&](const std::string& m, const std::string& line) {
         return m.substr(0, m.find(line)) + withoutStamp(line) + " x:y.z" +
                m.substr(m.find(line) + line.size());
       },
       true},
      {"a wrong record before the right one",
       [&](const std::string& m, const std::string& line) {
         const std::string size = line.substr(page.size() + 1, line.find(' ', page.size() + 1) - page.size() - 1);
         return page + " " + size + " " + wrongDigest + "\n" + m;
       },
       true},
      {"a wrong record after the right one",
       [&](const std::string& m, const std::string& line) {
         const std::string size = line.substr(page.size() + 1, line.find(' ', page.size() + 1) - page.size() - 1);
         return m + page + " " + size + " " + wrongDigest + "\n";
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string thread = dir.write("T.THR", test::treeThread());
    const std::string site = dir.file("site");
    ASSERT_EQ(runFileclerk({thread, "--html=" + site}).status, 0);
    const std::string manifest = readFile(site + "/.fileclerk-manifest");
    writer::saveFile(site + "/.fileclerk-manifest", c.edit(manifest, lineOf(manifest)));
    const test::RunOutcome run = runFileclerk({thread, "--html=" + site});
    if (c.ours) {
      EXPECT_EQ(run.status, 0) << run.err;
      // The page is listed once again, with the digest it has.
      const std::string after = readFile(site + "/.fileclerk-manifest");
      EXPECT_EQ(withoutStamp(lineOf(after)), withoutStamp(lineOf(manifest)));
      EXPECT_EQ(after.find(page + " "), after.rfind(page + " "));
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find("Not written by fileclerk: " + site + "/" + page), std::string::npos)
          << run.err;
    }
  }
}

// A child that holds the folder's lock for ms milliseconds, once it holds it.
pid_t holdLock(const std::string& folder, int ms) {
  std::array<int, 2> ready{};
  if (::pipe(ready.data()) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    (void)!::write(ready[1], "x", 1);
    ::usleep(static_cast<useconds_t>(ms) * 1000);
    ::_exit(0);
  }
  char c = 0;
  ::close(ready[1]);
  (void)!::read(ready[0], &c, 1);
  ::close(ready[0]);
  return pid;
}

TEST(ArchiveFolderLock, ASecondRunWaitsForTheFirst) {
  TempDir dir;
  const std::string site = dir.file("site");
  ASSERT_EQ(::mkdir(site.c_str(), 0755), 0);
  const std::string thread = dir.write("T.THR", test::treeThread());
  const pid_t holder = holdLock(site, 700);
  ASSERT_GT(holder, 0);
  const test::RunOutcome run = runFileclerk({thread, "--html=" + site});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err.rfind("Waiting for another run that writes the archive folder " + site +
                              " (at most 30 seconds)...\n",
                          0),
            0u)
      << run.err;
  ::waitpid(holder, nullptr, 0);

  // Held for longer than the wait: the run refuses.
  const pid_t again = holdLock(site, 1500);
  ArchiveFolder folder;
  EXPECT_EQ(folder.check(site, false, {"index.html"}, {}, nullptr, 200), FolderCheck::Busy);
  ::waitpid(again, nullptr, 0);
}

TEST(ArchiveFolderLock, TwoRunsAtOnceLeaveNoDeadLink) {
  if (std::system("python3 -c 'import html.parser' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  // A long run, and a short one that starts once the long one is writing
  // the folder and ends before it.
  const std::string site = dir.file("site");
  std::vector<std::string> first = {"--html=" + site};
  std::vector<std::string> second = first;
  for (int i = 0; i < 400; ++i) {
    const std::string name = "F" + std::to_string(1000 + i) + ".MSG";
    dir.write(name, forumMessage("Message " + std::to_string(i)));
    (i < 395 ? first : second).push_back(dir.file(name));
  }
  auto a = std::async(std::launch::async, [&] { return runFileclerk(first); });
  while (!test::fileExists(site + "/.fileclerk-manifest")) ::usleep(1000);
  auto b = std::async(std::launch::async, [&] { return runFileclerk(second); });
  EXPECT_EQ(a.get().status, 0);
  EXPECT_EQ(b.get().status, 0);
  // Every link of every page leads to a file of the archive.
  const std::string checker = dir.write(
      "links.py",
      "import html.parser, os, sys\n"
      "site = sys.argv[1]\n"
      "dead = set()\n"
      "class Links(html.parser.HTMLParser):\n"
      "    def handle_starttag(self, tag, attrs):\n"
      "        for key, value in attrs:\n"
      "            if key == 'href' and not value.startswith('#'):\n"
      "                target = value.split('#')[0]\n"
      "                if not os.path.exists(os.path.join(site, target)): dead.add(target)\n"
      "pages = [n for n in os.listdir(site) if n.endswith('.html')]\n"
      "for name in pages: Links().feed(open(os.path.join(site, name), encoding='utf-8').read())\n"
      "print(len(pages), len(dead))\n");
  const std::string counts = test::commandOutput("python3 '" + checker + "' '" + site + "'");
  EXPECT_EQ(counts.substr(counts.find(' ')), " 0\n") << counts;
}

// A full disk under the archive: the message gives the system's reason, and
// no line counts what was "written to the archive" beside it.
TEST(ArchiveFolderFull, TheFailureSaysWhyAndNothingClaimsTheArchive) {
  TempDir dir;
  const std::string site = dir.file("site");
  ASSERT_EQ(::mkdir(site.c_str(), 0755), 0);
  if (::mount("tmpfs", site.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small file system";
  std::vector<std::string> args = {"--html=" + site, "--sqlite=" + dir.file("all.db")};
  for (int i = 0; i < 40; ++i) {
    writer::ForumMessageFileFields layout;
    // Files of different bytes: the database keeps a copy of a stored file
    // without messages of its own.
    layout.text = std::string(4000, 'x') + std::to_string(i) + "\r\n";
    args.push_back(dir.write("F" + std::to_string(i) + ".MSG", writer::forumMessageFile(layout)));
  }
  const test::RunOutcome run = runFileclerk(args);
  ::umount2(site.c_str(), MNT_DETACH);
  EXPECT_EQ(run.status, 5);
  EXPECT_EQ(run.err.find("written to the archive"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("40 files and 40 messages written to the database.\n"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.substr(run.err.find("\nError:")),
            "\nError: Output could not be written (" + site + ": No space left on device).\n");
}

// A manifest of more records than are sorted in memory at once: the run
// after it lists exactly what it wrote, each name once in order, and removes
// exactly the files of the run before that it did not write again.
TEST(ArchiveFolderOwnership, ALargeManifestIsSortedAndItsStaleFilesGo) {
  TempDir dir;
  const std::string site = dir.file("site");
  // Numbers as names sort apart from the order they are written in.
  const auto name = [](int n) { return std::to_string(n) + "-page.html"; };
  const auto write = [&](const std::vector<int>& numbers) {
    ArchiveFolder folder;
    const std::vector<std::string> none;
    ASSERT_EQ(folder.check(site, false, none, none), FolderCheck::Ok);
    ASSERT_TRUE(folder.open(none));
    for (const int n : numbers) {
      ArchiveFolder::File file;
      ASSERT_TRUE(folder.create(file));
      file.text() = "page " + std::to_string(n) + "\n";
      ASSERT_TRUE(folder.commit(file, name(n)));
    }
    // One written twice: listed once.
    ArchiveFolder::File again;
    ASSERT_TRUE(folder.create(again));
    again.text() = "again\n";
    ASSERT_TRUE(folder.commit(again, name(numbers.front())));
    ASSERT_TRUE(folder.finish());
  };
  std::vector<int> first;
  for (int n = 0; n < 15000; ++n) first.push_back(n);
  write(first);
  // The even ones again, and new ones.
  std::vector<int> second;
  for (int n = 14998; n >= 0; n -= 2) second.push_back(n);
  for (int n = 20000; n < 21000; ++n) second.push_back(n);
  write(second);
  std::set<std::string> expected;
  for (const int n : second) expected.insert(name(n));
  std::set<std::string> present;
  for (const auto& entry : std::filesystem::directory_iterator(site)) {
    const std::string file = entry.path().filename().string();
    if (file != ".fileclerk-manifest") present.insert(file);
  }
  EXPECT_EQ(present, expected);
  const std::string manifest = readFile(site + "/.fileclerk-manifest");
  std::vector<std::string> listed;
  for (std::size_t at = 0; at < manifest.size();) {
    const std::size_t end = manifest.find('\n', at);
    listed.push_back(manifest.substr(at, manifest.find(' ', at) - at));
    at = end + 1;
  }
  EXPECT_EQ(listed, std::vector<std::string>(expected.begin(), expected.end()));
  EXPECT_NE(manifest.find(name(14998) + " 6 "), std::string::npos);  // "again\n"
}

// The manifest is read a block at a time: a line longer than any record
// counts for nothing however it falls across the blocks, and a last line
// without its line end still counts.
TEST(ArchiveFolderOwnership, TheManifestIsReadALineAtATime) {
  TempDir dir;
  const std::string thread = dir.write("T.THR", test::treeThread());
  const std::string site = dir.file("site");
  ASSERT_EQ(runFileclerk({thread, "--html=" + site}).status, 0);
  const std::string full = readFile(site + "/.fileclerk-manifest");
  // The user's file, "recorded" only in a line too long to be a record.
  writer::saveFile(site + "/notes.html", "the user's own\n");
  const std::string overlong =
      "notes.html 15 " + std::string(64, 'a') + " " + std::string(9000, '1') + "\n";
  // The page's line last, without its line end.
  const std::size_t first = full.find('\n') + 1;
  writer::saveFile(site + "/.fileclerk-manifest",
                   full.substr(first) + overlong + full.substr(0, first - 1));
  const test::RunOutcome again = runFileclerk({thread, "--html=" + site, "--force"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(readFile(site + "/notes.html"), "the user's own\n");
  const std::string after = readFile(site + "/.fileclerk-manifest");
  EXPECT_EQ(after.find("notes.html"), std::string::npos);
  EXPECT_EQ(after.substr(0, after.find(' ')), full.substr(0, full.find(' ')));
}

}  // namespace
}  // namespace fileclerk
