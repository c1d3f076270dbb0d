// The Maildir's folder held by one run at a time: a second run waits for
// the first and then refuses, leaving the first one's files alone.
#include "export/maildir_sink.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace fileclerk {
namespace {

using test::TempDir;

struct Told final : Notices {
  void tell(std::string_view line) override { text += line; }
  std::string text;
};

TEST(MaildirFolder, ASecondRunWaitsThenRefusesAndLeavesTheFirstRunsFiles) {
  TempDir dir;
  const std::string box = dir.file("Mail");
  {
    MaildirFolder first;
    ASSERT_EQ(first.open(box), MaildirFolder::Opened::Ok);
  }
  // Another run holds the folder, halfway through a message in tmp/.
  const std::string writing = dir.write("Mail/tmp/fileclerk-0123.99", "half a message");
  const int held = ::open(box.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

  Told told;
  MaildirFolder second;
  EXPECT_EQ(second.open(box, &told, 300), MaildirFolder::Opened::Busy);
  EXPECT_EQ(told.text.rfind("Waiting for another run that writes the Maildir " + box, 0), 0u)
      << told.text;
  EXPECT_TRUE(test::fileExists(writing));

  // Once it is let go, the next run takes the folder, and what a run of ours
  // left in tmp/ is a broken run's.
  ::close(held);
  MaildirFolder third;
  EXPECT_EQ(third.open(box, &told, 300), MaildirFolder::Opened::Ok);
  EXPECT_FALSE(test::fileExists(writing));
}

}  // namespace
}  // namespace fileclerk
