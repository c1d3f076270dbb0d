// Waiting for the lock of an output folder.
#include "export/folder_lock.h"

#include <chrono>
#include <thread>

#include "export/export.h"
#include "platform/platform.h"

namespace fileclerk {

// Polls the folder's lock until it is held, locking fails or the time is up. Held and Failed
// return at once; Busy leads to another try after 50 ms, timed by a steady clock that changes of
// the system time do not move.
FolderLock lockFolder(platform::Folder& folder, const std::string& what, int waitMs, Notices* notices) {
  const auto start = std::chrono::steady_clock::now();
  bool told = false;
  for (;;) {
    switch (folder.tryLock()) {
      case platform::Folder::LockResult::Held: return FolderLock::Held;
      case platform::Folder::LockResult::Failed: return FolderLock::Failed;
      case platform::Folder::LockResult::Busy: break;
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
    // Tested after a try, so a waitMs of 0 still tries once and gives up without a notice.
    if (waited >= waitMs) return FolderLock::Busy;
    if (!told && notices != nullptr) {
      notices->tell("Waiting for another run that writes " + what + " (at most " +
                    std::to_string((waitMs + 999) / 1000) + " seconds)...\n");
    }
    told = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace fileclerk
