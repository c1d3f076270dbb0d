// The objects of a long file wait in a temporary file; when that cannot be
// made or fills up, nothing already written is lost and nothing is written
// twice, and the message names the temporary file and why. Read back by
// Python's json module, as a user of the JSON Lines reads them.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/test_support.h"
#include "writer/thread_writer.h"

namespace fileclerk {
namespace {

using test::TempDir;

using test::commandOutput;

TEST(JsonSpill, AFailedTemporaryFileLosesNothingAndDoublesNothing) {
  if (std::system("python3 -c 'import json' >/dev/null 2>&1") != 0 ||
      std::system("bash -c true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 or bash is not installed";
  TempDir dir;
  // 300 messages of 40,000 bytes: about 12 MB of objects, more than are
  // held in memory.
  writer::ThreadFileFields thread;
  thread.thread.messageCount = 300;
  for (std::uint32_t i = 1; i <= 300; ++i) {
    writer::ThreadMessageFields m;
    m.messageId = i;
    m.text = std::string(40000, static_cast<char>('a' + i % 26));
    thread.messages.push_back(m);
  }
  dir.write("BIG.THR", writer::threadFile(thread));
  ASSERT_EQ(::mkdir(dir.file("tmp").c_str(), 0755), 0);

  struct Case {
    const char* what;
    std::string tmpdir;
    const char* limit;   // the largest file the run may write, in KiB
    const char* reason;  // of the failure
  };
  const Case cases[] = {
      {"full", dir.file("tmp"), "2048", "File too large"},
      {"no folder", dir.file("none"), "unlimited", "No such file or directory"},
  };
  const std::string checker = dir.write("check.py",
                                        "import json, sys\n"
                                        "seen = [json.loads(line)['position'] for line in open(sys.argv[1], encoding='utf-8')]\n"
                                        "print(len(seen), len(set(seen)), min(seen), max(seen))\n");
  for (const Case& c : cases) {
    // The limit is the run's own (its output goes into a pipe, which has
    // none): a write into a file past it fails, as on a full disk.
    const std::string script = dir.write(
        "run.sh", "cd '" + dir.path() + "' && (ulimit -f " + c.limit + "; trap '' XFSZ; TMPDIR='" +
                      c.tmpdir + "' '" + FILECLERK_BINARY +
                      "' --json BIG.THR 2>err.txt; echo $? >status.txt) | cat >out.json\n");
    ASSERT_EQ(std::system(("bash '" + script + "'").c_str()), 0) << c.what;
    EXPECT_EQ(test::readFile(dir.file("status.txt")), "5\n") << c.what;
    EXPECT_EQ(commandOutput("python3 '" + checker + "' '" + dir.file("out.json") + "'"),
              "300 300 1 300\n")
        << c.what;
    const std::string err = test::readFile(dir.file("err.txt"));
    const std::string head =
        "\nError: Output could not be written (temporary file " + c.tmpdir + "/fileclerk-json-";
    EXPECT_EQ(err.rfind(head, 0), 0u) << c.what << ": " << err;
    const std::string tail = std::string(": ") + c.reason + ").\n";
    EXPECT_EQ(err.size() - err.rfind(tail), tail.size()) << c.what << ": " << err;
  }
  // Nothing is left behind in the temporary folder.
  EXPECT_EQ(commandOutput("ls -A '" + dir.file("tmp") + "'"), "");
}

}  // namespace
}  // namespace fileclerk
