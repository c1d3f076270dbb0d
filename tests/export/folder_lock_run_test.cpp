// One run at a time writes an archive folder or a Maildir, between two
// processes on every system: a run started while another holds the folder
// waits for it and then writes; one held for longer than its wait refuses.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "export/html_fixtures.h"
#include "export/html_folder.h"
#include "export/maildir_sink.h"
#include "platform/platform.h"
#include "support/test_support.h"

namespace fileclerk {
namespace {

using test::runFileclerk;
using test::TempDir;

// Holds the folder's lock as another run would, on a thread of its own (on
// Windows the lock belongs to the thread that took it), until let go.
class HeldFolder {
 public:
  explicit HeldFolder(const std::string& path) {
    std::promise<platform::Folder::LockResult> taken;
    std::future<platform::Folder::LockResult> took = taken.get_future();
    thread_ = std::thread([this, path, taken = std::move(taken)]() mutable {
      platform::Folder folder = platform::Folder::open(path);
      taken.set_value(folder.tryLock());
      letGo_.get_future().wait();
    });
    result = took.get();
  }
  ~HeldFolder() { release(); }
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  void release() {
    if (!thread_.joinable()) return;
    letGo_.set_value();
    thread_.join();
  }
  // Lets go after ms, while the caller waits on something else.
  std::thread releaseAfter(int ms) {
    return std::thread([this, ms] {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      release();
    });
  }

  platform::Folder::LockResult result = platform::Folder::LockResult::Failed;

 private:
  std::promise<void> letGo_;
  std::thread thread_;
};

TEST(FolderLockRuns, ARunWaitsForTheRunThatHoldsTheFolderThenWrites) {
  struct Case {
    const char* option;
    const char* waiting;  // what the waiting run says
    const char* written;  // a file the run writes there
  } cases[] = {
      {"--html=site", "Waiting for another run that writes the archive folder site", "index.html"},
      {"--maildir=site", "Waiting for another run that writes the Maildir site", "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    TempDir dir;
    ASSERT_TRUE(test::makeFolder(dir.file("site")));
    dir.write("T.THR", test::treeThread());
    HeldFolder held(dir.file("site"));
    ASSERT_EQ(held.result, platform::Folder::LockResult::Held);
    std::thread letGo = held.releaseAfter(1500);
    const test::RunOutcome run = runFileclerk({"T.THR", c.option}, dir.path());
    letGo.join();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.rfind(std::string(c.waiting) + " (at most 30 seconds)...\n", 0), 0u)
        << run.err;
    EXPECT_TRUE(test::fileExists(dir.file(std::string("site/") + c.written)));
  }
}

TEST(FolderLockRuns, AFolderHeldLongerThanTheWaitIsRefused) {
  TempDir dir;
  ASSERT_TRUE(test::makeFolder(dir.file("site")));
  HeldFolder held(dir.file("site"));
  ASSERT_EQ(held.result, platform::Folder::LockResult::Held);
  ArchiveFolder archive;
  EXPECT_EQ(archive.check(dir.file("site"), false, {"index.html"}, {}, nullptr, 200),
            FolderCheck::Busy);
  MaildirFolder maildir;
  EXPECT_EQ(maildir.open(dir.file("site"), nullptr, 200), MaildirFolder::Opened::Busy);
  held.release();
  ArchiveFolder after;
  EXPECT_EQ(after.check(dir.file("site"), false, {"index.html"}, {}, nullptr, 200),
            FolderCheck::Ok);
}

}  // namespace
}  // namespace fileclerk
