// Tests of the output sink where only POSIX has what they need: a write into
// a pipe that nobody reads (EPIPE with SIGPIPE ignored), and a
// pseudo-terminal that makes the sink show control characters.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

#include "report/output.h"

namespace fileclerk {
namespace {

TEST(OutputSink, FailedWriteIsRememberedAndCountsGoOn) {
  // The write must fail with EPIPE instead of ending the test.
  struct sigaction ignore {};
  struct sigaction before {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &before), 0);
  std::array<int, 2> fds{};
  ASSERT_EQ(::pipe(fds.data()), 0);
  ::close(fds[0]);  // nobody reads: every write fails
  OutputSink sink;
  sink.toFd(fds[1]);
  sink.setEncoding(TextEncoding::Utf8);
  const std::string text(200000, '\xE9');
  sink.text(text);
  sink.raw("tail");
  EXPECT_FALSE(sink.flush());
  EXPECT_TRUE(sink.failed());
  EXPECT_TRUE(sink.brokenPipe());
  EXPECT_EQ(sink.written(), 2 * text.size() + 4);
  ::close(fds[1]);
  ::sigaction(SIGPIPE, &before, nullptr);
}

TEST(OutputSinkOnATerminal, APseudoTerminalGetsTheVisibleForm) {
  // A pseudo-terminal is a terminal: the sink attached to it shows controls.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) GTEST_SKIP() << "cannot exist here: no pseudo-terminal";
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  {
    OutputSink sink;
    sink.toFd(slave);
    EXPECT_TRUE(sink.terminal());
    EXPECT_TRUE(sink.visibleControls());
  }
  ::close(slave);
  ::close(master);
}

}  // namespace
}  // namespace fileclerk
