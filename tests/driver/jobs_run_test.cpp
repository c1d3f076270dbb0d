// A run on several workers writes what a run on one writes, byte for byte,
// in every output, whatever the files hold; and a failed output or a stop
// signal ends it as soon as the file at hand is done.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "writer/email_writer.h"
#include "writer/examples.h"
#include "writer/forum_message_writer.h"
#include "writer/thread_writer.h"

namespace fileclerk {
namespace {

using test::commandOutput;
using test::readFile;
using test::runCommand;
using test::runFileclerk;
using test::shellQuoted;
using test::TempDir;

// A thread of count messages of textBytes of text each.
std::string threadOf(int count, std::size_t textBytes, std::uint32_t firstId = 1) {
  writer::ThreadFileFields layout;
  std::string text;
  while (text.size() + 40 < textBytes) text += "A line of the text, \"quoted\"\tand tabbed.\r\n";
  for (int i = 0; i < count; ++i) {
    writer::ThreadMessageFields m;
    m.messageId = firstId + static_cast<std::uint32_t>(i);
    m.parentId = i == 0 ? 0 : firstId;
    m.text = text;
    layout.messages.push_back(m);
  }
  layout.thread.messageCount = static_cast<std::uint16_t>(count);
  return writer::threadFile(layout);
}

// The mixed folder: the examples, many small files (so that the workers
// overtake one another), damaged ones, an empty one, one that is no
// filing-cabinet file, a thread larger than a worker's share of the memory
// ahead of the writer (read by the writer itself), and a name that cannot be
// opened.
struct MixedFolder {
  TempDir dir;
  std::vector<std::string> args;

  MixedFolder() {
    const std::string cab = dir.file("cab");
    ::mkdir(cab.c_str(), 0755);
    EXPECT_TRUE(writer::writeExamples(cab));
    for (int i = 0; i < 30; ++i) {
      writer::ForumMessageFileFields f;
      f.common.subject = f.message.subject = "Small " + std::to_string(i);
      dir.write("cab/s" + std::to_string(100 + i) + ".msg", writer::forumMessageFile(f));
      writer::EmailFileFields e;
      e.text = "Mail " + std::to_string(i) + "\r\n\x1b[31mred\r\n";
      dir.write("cab/m" + std::to_string(100 + i) + ".mai", writer::emailFile(e));
    }
    // A stored size that does not fit the text, and a file cut short.
    std::string damaged = threadOf(5, 300);
    dir.write("cab/d1.thr", damaged.substr(0, damaged.size() - 200));
    writer::ThreadFileFields wrong;
    wrong.messages.resize(3);
    for (std::uint32_t i = 0; i < 3; ++i) wrong.messages[i].messageId = i + 1;
    wrong.messages[1].messageSize = 2;
    dir.write("cab/d2.thr", writer::threadFile(wrong));
    dir.write("cab/empty.msg", "");
    dir.write("cab/notes.txt", "no cabinet file\n");
    // 850 messages of 16 KB: larger than a share of four workers.
    dir.write("cab/big.thr", threadOf(850, 16000));
    EXPECT_EQ(::symlink("gone.msg", dir.file("cab/link.msg").c_str()), 0);
    args = {"-r", "cab", "cab/missing.msg", "cab/*.mai", "cab/notes.txt"};
  }
};

// Where two outcomes part, with what follows there in each; empty when they
// are the same. The outcomes are megabytes long: a whole dump helps no one.
std::string difference(const std::string& a, const std::string& b) {
  if (a == b) return "";
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const std::size_t from = at < 200 ? 0 : at - 200;
  return "from byte " + std::to_string(at) + ":\n" + a.substr(from, 400) + "\n---\n" +
         b.substr(from, 400);
}

// Standard output, standard error and exit status of a run, and the files it
// writes (as their readers show them) in one text.
std::string outcomeOf(const MixedFolder& f, std::vector<std::string> args, const std::string& jobs,
                      const std::string& written) {
  args.insert(args.end(), f.args.begin(), f.args.end());
  args.push_back("--jobs");
  args.push_back(jobs);
  const auto run = runFileclerk(args, f.dir.path());
  std::string all = "status " + std::to_string(run.status) + "\nout\n" + run.out + "\nerr\n" + run.err;
  const std::string path = f.dir.file(written);
  if (written.ends_with(".db")) {
    all += commandOutput("sqlite3 " + shellQuoted(path) + " .dump");
  } else if (written.ends_with(".html")) {
    // The manifest ends its lines in the pages' times: left out.
    all += commandOutput("cd " + shellQuoted(path) +
                         " && find . -type f ! -name .fileclerk-manifest | sort | xargs sha256sum");
  } else if (!written.empty()) {
    all += readFile(path);
  }
  return all;
}

TEST(JobsRun, EveryOutputIsTheSameOnOneWorkerAndOnFour) {
  MixedFolder f;
  struct Case {
    std::vector<std::string> options;
    std::string written;  // a file or folder of the run, removed between runs
  };
  const std::vector<Case> cases = {
      {{}, ""},
      {{"/MAXH", "/CP437"}, ""},
      {{"/MAP"}, ""},
      {{"/DB"}, ""},
      {{"/DB", "/ISO", "-o", "out.csv"}, "out.csv"},
      {{"--json"}, ""},
      {{"--check", "--verbose"}, ""},
      {{"--sqlite=run.db"}, "run.db"},
      {{"--sqlite=nom.db", "/NOM"}, "nom.db"},
      {{"--mbox=run.mbox"}, "run.mbox"},
      {{"--maildir=run.maildir", "--json"}, ""},
      {{"--html=run.html"}, "run.html"},
  };
  for (const Case& c : cases) {
    std::string outcomes[2];
    for (int i = 0; i < 2; ++i) {
      if (!c.written.empty()) std::system(("rm -rf " + shellQuoted(f.dir.file(c.written))).c_str());
      std::system(("rm -rf " + shellQuoted(f.dir.file("run.maildir"))).c_str());
      outcomes[i] = outcomeOf(f, c.options, i == 0 ? "1" : "4", c.written);
    }
    std::string name;
    for (const std::string& o : c.options) name += o + " ";
    EXPECT_EQ(difference(outcomes[0], outcomes[1]), "") << name;
    // The run did read the files: a broken fixture would agree with itself.
    EXPECT_GT(outcomes[0].size(), 1000u) << name;
  }
}

// A database that holds the files already: the run on four workers leaves
// the unchanged ones alone and stores the changed one, as a run on one does.
TEST(JobsRun, ASecondRunIntoADatabaseStoresWhatOneWorkerStores) {
  MixedFolder f;
  const std::string before = readFile(f.dir.file("cab/s105.msg"));
  const std::string after = readFile(f.dir.file("cab/s106.msg"));
  // The file s105.msg with bytes and a time (which the database stores).
  const auto putFile = [&](const std::string& bytes, const char* time) {
    f.dir.write("cab/s105.msg", bytes);
    ASSERT_EQ(std::system(("touch -d '" + std::string(time) + "' " +
                           shellQuoted(f.dir.file("cab/s105.msg"))).c_str()),
              0);
  };
  std::string outcomes[2];
  for (int i = 0; i < 2; ++i) {
    std::system(("rm -f " + shellQuoted(f.dir.file("re.db"))).c_str());
    putFile(before, "1995-07-01 12:00:00");
    ASSERT_EQ(runFileclerk({"cab", "--sqlite=re.db", "--jobs", "1"}, f.dir.path()).status, 0);
    // Changed, to bytes of the same size.
    putFile(after, "1996-01-02 03:04:05");
    outcomes[i] = outcomeOf(f, {"--sqlite=re.db"}, i == 0 ? "1" : "4", "re.db");
  }
  EXPECT_EQ(difference(outcomes[0], outcomes[1]), "");
  // The run did leave the others alone.
  EXPECT_NE(outcomes[0].find("1 file "), std::string::npos) << outcomes[0].substr(0, 400);
}

// The folder for the stop tests: the big thread under many names, so that a
// run that did not stop would take a long time.
std::string manyBigFiles(const TempDir& dir) {
  const std::string cab = dir.file("many");
  ::mkdir(cab.c_str(), 0755);
  const std::string big = dir.write("many/000.thr", threadOf(850, 16000));
  for (int i = 1; i < 600; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "many/%03d.thr", i);
    EXPECT_EQ(::link(big.c_str(), dir.file(name).c_str()), 0);
  }
  return cab;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(JobsRun, AFullOutputStopsTheRunAtOnceAsOnOneWorker) {
  TempDir dir;
  const std::string many = manyBigFiles(dir);
  for (const char* mode : {"", "/DB", "--json"}) {
    std::string results[2];
    for (int i = 0; i < 2; ++i) {
      const auto start = std::chrono::steady_clock::now();
      const auto [status, err] = runCommand(
          "cd " + shellQuoted(dir.path()) + " && " + shellQuoted(FILECLERK_BINARY) + " many " +
          "-r " + mode + " --jobs " + (i == 0 ? "1" : "4") + " 2>&1 >/dev/full");
      // Reading all of the 8 GB takes many times longer.
      EXPECT_LT(secondsSince(start), 10.0) << mode;
      results[i] = std::to_string(status) + " " + err;
    }
    EXPECT_EQ(results[0], results[1]) << mode;
    EXPECT_NE(results[0].find("No space left"), std::string::npos) << mode << results[0];
  }
}

TEST(JobsRun, SigtermEndsTheRunByTheSignalWithWholeFilesWritten) {
  TempDir dir;
  manyBigFiles(dir);
  const auto whole = runFileclerk({"many/000.thr", "/DB"}, dir.path());
  ASSERT_EQ(whole.status, 0);
  const std::string header = whole.out.substr(0, whole.out.find('\n') + 1);
  const std::string records = whole.out.substr(header.size());
  for (const char* jobs : {"1", "4"}) {
    std::system(("rm -f " + shellQuoted(dir.file("out.csv"))).c_str());
    const auto start = std::chrono::steady_clock::now();
    const auto [status, said] = runCommand(
        "cd " + shellQuoted(dir.path()) + " && { " + shellQuoted(FILECLERK_BINARY) +
        " -r many /DB -o out.csv --jobs " + jobs +
        " & pid=$!; sleep 1; kill -TERM $pid; wait $pid; echo $?; }");
    EXPECT_LT(secondsSince(start), 10.0) << jobs;
    EXPECT_EQ(said, "143\n") << jobs;
    // What is written is the header and the records of the files before the
    // signal, each whole: the records of the first file again and again,
    // under each file's name.
    const std::string out = readFile(dir.file("out.csv"));
    ASSERT_GE(out.size(), header.size()) << jobs;
    EXPECT_EQ(out.substr(0, header.size()), header) << jobs;
    const std::string body = out.substr(header.size());
    ASSERT_EQ(body.size() % records.size(), 0u) << jobs;
    const std::size_t files = body.size() / records.size();
    EXPECT_GT(files, 0u) << jobs;
    EXPECT_LT(files, 600u) << jobs;
    std::string expected;
    for (std::size_t k = 0; k < files; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "many/%03zu.thr", k);
      std::string r = records;
      for (std::size_t at = r.find("many/000.thr"); at != std::string::npos;
           at = r.find("many/000.thr", at + 1))
        r.replace(at, 12, name);
      expected += r;
    }
    EXPECT_TRUE(body == expected) << jobs;
    (void)status;
  }
}

}  // namespace
}  // namespace fileclerk
