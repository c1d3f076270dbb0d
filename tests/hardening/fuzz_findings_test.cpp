// Regression tests for what fuzzing found: each input is built with the file
// writer and run the way the fuzz target ran it, through the whole path of a
// file (detection, view) or the reader that failed.
#include <gtest/gtest.h>

#include <string>

#include "driver/driver.h"
#include "driver/work_buffers.h"
#include "cabinet/common.h"
#include "support/test_support.h"
#include "writer/thread_writer.h"

namespace fileclerk {
namespace {

using writer::ThreadFileFields;
using writer::ThreadMessageFields;

ThreadMessageFields threadMessage(std::uint32_t id, std::uint32_t parent,
                                  const std::string& author) {
  ThreadMessageFields m;
  m.messageId = id;
  m.parentId = parent;
  m.authorName = author;
  return m;
}

// Handles bytes written as a file as a run with the command line cl would,
// and returns the output.
std::string runFile(const std::string& bytes, const CommandLine& cl, int* status = nullptr) {
  test::TempDir dir;
  const std::string path = dir.write("FUZZ.MSG", bytes);
  const test::FileRun run =
      test::runFileAs(detectFileType(path), path, cl);
  if (status) *status = run.status;
  return run.out;
}

// A message with id 0 that names a parent: it is no reply to anything, but
// looking up its siblings left an empty list of replies behind for the
// parent, whose first reply was then taken from that empty list.
TEST(FuzzFindings, MapOfAZeroIdReplyWhoseParentHasNoOtherReply) {
  ThreadFileFields layout;
  layout.messages = {threadMessage(0, 5, "Zero"), threadMessage(5, 0, "Five")};
  int status = -1;
  const std::string out = runFile(writer::threadFile(layout),
                                  {.header = false, .message = false, .map = true, .ansi = true},
                                  &status);
  EXPECT_EQ(status, STATUS_OK);
  const std::size_t map = out.find("\n2 messages in map");
  ASSERT_NE(map, std::string::npos) << out;
  EXPECT_EQ(out.substr(map), "\n2 messages in map\n\nFive\n\n" + std::string(79, '=') + "\n");
}

}  // namespace
}  // namespace fileclerk
