// The Maildir's folder held by one run at a time (a second run waits for the
// first and then refuses, leaving the first one's files alone), and the
// names of its messages on the system at hand: the flags after the name in
// a character that the system's file names can hold, and a second run that
// finds every message it wrote.
#include "export/maildir_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "platform/platform.h"
#include "support/test_support.h"
#include "writer/examples.h"

namespace fileclerk {
namespace {

using test::TempDir;

struct Told final : Notices {
  void tell(std::string_view line) override { text += line; }
  std::string text;
};

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(MaildirFolder, ASecondRunWaitsThenRefusesAndLeavesTheFirstRunsFiles) {
  TempDir dir;
  const std::string box = dir.file("Mail");
  {
    MaildirFolder first;
    ASSERT_EQ(first.open(box), MaildirFolder::Opened::Ok);
  }
  // Another run holds the folder, halfway through a message in tmp/. It
  // holds it on a thread of its own: on Windows the lock belongs to the
  // thread that took it.
  const std::string writing = dir.write("Mail/tmp/fileclerk-0123.99", "half a message");
  std::promise<platform::Folder::LockResult> taken;
  std::promise<void> letGo;
  std::thread other([&] {
    platform::Folder held = platform::Folder::open(box);
    taken.set_value(held.tryLock());
    letGo.get_future().wait();
  });
  const platform::Folder::LockResult took = taken.get_future().get();

  Told told;
  MaildirFolder second;
  const MaildirFolder::Opened opened = second.open(box, &told, 300);
  const bool writingKept = test::fileExists(writing);
  letGo.set_value();
  other.join();
  ASSERT_EQ(took, platform::Folder::LockResult::Held);
  EXPECT_EQ(opened, MaildirFolder::Opened::Busy);
  EXPECT_EQ(told.text.rfind("Waiting for another run that writes the Maildir " + box, 0), 0u)
      << told.text;
  EXPECT_TRUE(writingKept);

  // Once it is let go, the next run takes the folder, and what a run of ours
  // left in tmp/ is a broken run's.
  MaildirFolder third;
  EXPECT_EQ(third.open(box, &told, 300), MaildirFolder::Opened::Ok);
  EXPECT_FALSE(test::fileExists(writing));
}

TEST(MaildirNames, SeenMessagesCarryTheirFlagsInANameTheSystemHoldsAndAreFoundAgain) {
  TempDir dir;
  ASSERT_TRUE(test::makeFolder(dir.file("cab")));
  ASSERT_TRUE(writer::writeExamples(dir.file("cab")));
  // The flags follow the name after ':', which a Windows file name cannot
  // hold: there they follow '!'.
  const std::regex seenName(systemPathStyle() == PathStyle::Windows
                                ? "fileclerk-[0-9a-f]{32}!2,S"
                                : "fileclerk-[0-9a-f]{32}:2,S");

  const test::RunOutcome first =
      test::runFileclerk({"cab/*", "--maildir=Mail", "--seen"}, dir.path());
  ASSERT_EQ(first.status, 0) << first.err;
  const std::vector<std::string> seen = namesIn(dir.file("Mail/cur"));
  ASSERT_FALSE(seen.empty());
  for (const std::string& name : seen) EXPECT_TRUE(std::regex_match(name, seenName)) << name;
  EXPECT_TRUE(namesIn(dir.file("Mail/new")).empty());
  EXPECT_TRUE(namesIn(dir.file("Mail/tmp")).empty());
  EXPECT_NE(first.err.find(std::to_string(seen.size()) + " messages written to the Maildir."),
            std::string::npos)
      << first.err;

  // A second run, with and without --seen, finds them all and adds nothing;
  // so it does once a message's flags follow '!' (written on Windows and
  // carried here, or changed by a reader on Windows).
  for (const bool renamed : {false, true}) {
    if (renamed) {
      std::filesystem::rename(dir.file("Mail/cur/" + seen.front()),
                              dir.file("Mail/cur/" + seen.front().substr(0, 42) + "!2,RS"));
    }
    for (const bool markRead : {true, false}) {
      std::vector<std::string> args = {"cab/*", "--maildir=Mail"};
      if (markRead) args.push_back("--seen");
      const test::RunOutcome again = test::runFileclerk(args, dir.path());
      EXPECT_EQ(again.status, 0) << again.err;
      EXPECT_NE(again.err.find("0 messages written to the Maildir, " + std::to_string(seen.size()) +
                               " messages that it held left out."),
                std::string::npos)
          << again.err;
      EXPECT_EQ(namesIn(dir.file("Mail/cur")).size(), seen.size());
      EXPECT_TRUE(namesIn(dir.file("Mail/new")).empty());
    }
  }
}

}  // namespace
}  // namespace fileclerk
