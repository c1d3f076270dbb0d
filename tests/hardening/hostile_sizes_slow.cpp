// Bounded work on hostile sizes: files of 1 GB (sparse, a valid header of
// each kind and then zeros) and a thread of 300,000 minimal messages, each run
// through the report, /MAP, /DB, the JSON Lines (which hold a file's objects
// until its end) and the mailbox by the fileclerk program, must end within
// a bounded time and a bounded peak memory; so must their check (--check),
// which reads every byte of them. Slow: registered only with
// -DFILECLERK_SLOW_TESTS=ON, under the CTest label "slow".
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "writer/cabinet_writer.h"
#include "writer/email_writer.h"
#include "writer/forum_message_writer.h"
#include "writer/story_writer.h"
#include "writer/thread_writer.h"

namespace fileclerk {
namespace {

constexpr off_t kHugeSize = off_t{1} << 30;
// The work buffers and the program take a few megabytes; the table of a
// 300,000-message export some more. Anything near the file's size is a fault.
constexpr long kPeakMemoryLimitKb = 256 * 1024;
constexpr double kWallLimitSeconds = 300;

struct Measured {
  int status = -1;
  double seconds = 0;
  long peakKb = 0;
};

// Runs fileclerk with args and its output sent to /dev/null (a report of a
// 1 GB thread runs to gigabytes), and measures it with wait4. posix_spawn
// does not copy this process's pages into the child, so the peak memory is
// the program's own.
Measured runMeasured(const std::vector<std::string>& args) {
  std::vector<std::string> copies(args);
  std::string binary = FILECLERK_BINARY;
  std::vector<char*> argv{binary.data()};
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);

  Measured m;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  if (::posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) m.status = WEXITSTATUS(status);
    m.peakKb = usage.ru_maxrss;
  }
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return m;
}

// Writes header and stretches the file to kHugeSize with a hole: zeros that
// take no room on disk.
std::string sparseFile(const test::TempDir& dir, const std::string& name, const std::string& header) {
  const std::string path = dir.write(name, header);
  EXPECT_EQ(::truncate(path.c_str(), kHugeSize), 0) << path;
  return path;
}

void runEveryMode(const std::string& path, const std::string& what) {
  const std::vector<std::vector<std::string>> modes = {
      {}, {"/MAXH"}, {"/MAP"}, {"/DB"}, {"--json"}, {"--mbox=/dev/null"}, {"--check"}};
  for (const std::vector<std::string>& switches : modes) {
    std::vector<std::string> args{path, "/O:/dev/null"};
    args.insert(args.end(), switches.begin(), switches.end());
    const std::string mode = switches.empty() ? "report" : switches[0];
    Measured m = runMeasured(args);
    std::printf("%-32s %-6s %8.2f s %8ld KB peak\n", what.c_str(), mode.c_str(), m.seconds,
                m.peakKb);
    // The check says 1 for a file that is not whole.
    if (mode == "--check")
      EXPECT_TRUE(m.status == 0 || m.status == 1) << what << " " << m.status;
    else
      EXPECT_EQ(m.status, 0) << what << " " << mode;
    EXPECT_LT(m.seconds, kWallLimitSeconds) << what << " " << mode;
    EXPECT_LT(m.peakKb, kPeakMemoryLimitKb) << what << " " << mode;
  }
}

TEST(HostileSizes, GigabyteSparseFileOfEachKind) {
  test::TempDir dir;
  constexpr auto huge = static_cast<std::uint32_t>(kHugeSize);

  writer::EmailFileFields email;
  email.email.items = {writer::textItem("Hello.\r\n")};
  email.email.items[0].itemSize = huge;
  runEveryMode(sparseFile(dir, "MAIL.MSG", writer::emailFile(email)), "e-mail, 1 GB");

  writer::ForumMessageFileFields forum;
  forum.forum.messageSize = huge;
  runEveryMode(sparseFile(dir, "FORUM.MSG", writer::forumMessageFile(forum)),
               "forum message, 1 GB");

  writer::NewsStoryFileFields story;
  story.story.storySize = huge;
  story.bodyLength = huge;
  runEveryMode(sparseFile(dir, "NEWS.STY", writer::storyFile(story)), "news story, 1 GB");

  writer::ArticleFileFields article;
  article.presentationSize = huge;
  runEveryMode(sparseFile(dir, "ARTICLE.ART", writer::articleFile(article)),
               "display article, 1 GB");

  // Zeros after the thread header read as 38-byte messages without a text,
  // some 28 million of them.
  writer::ThreadFileFields thread;
  runEveryMode(sparseFile(dir, "THREAD.THR", writer::threadFile(thread)), "forum thread, 1 GB");
}

// The file is written in pieces, so that this process stays small: the
// child started to measure the program inherits this process's peak memory.
TEST(HostileSizes, ThreadOfThreeHundredThousandMinimalMessages) {
  test::TempDir dir;
  const std::string path = dir.file("BIG.THR");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  writer::ByteWriter w;
  writer::writeCommonHeader(w, writer::ThreadFileFields::threadCommonHeader());
  writer::writeThreadHeader(w, writer::ThreadHeaderFields{});
  for (std::uint32_t id = 1; id <= 300000; ++id) {
    writer::ThreadMessageFields m;
    m.messageId = id;
    m.parentId = id - 1;  // one chain, as deep as a thread gets
    m.authorName.clear();
    m.authorAddress.clear();
    m.recipientName.clear();
    m.text = "x";
    writer::writeThreadMessage(w, m);
    if (w.size() >= 65536 || id == 300000) {
      ASSERT_EQ(std::fwrite(w.str().data(), 1, w.size(), file), w.size());
      w.truncate(0);
    }
  }
  ASSERT_EQ(std::fclose(file), 0);
  runEveryMode(path, "thread, 300,000 messages");
}

}  // namespace
}  // namespace fileclerk
