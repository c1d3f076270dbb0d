// Waiting for the lock of an output folder.
#include "export/folder_lock.h"

#include <sys/file.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "export/export.h"

namespace fileclerk {

FolderLock lockFolder(int dirFd, const std::string& what, int waitMs, Notices* notices) {
  const auto start = std::chrono::steady_clock::now();
  bool told = false;
  for (;;) {
    if (::flock(dirFd, LOCK_EX | LOCK_NB) == 0) return FolderLock::Held;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return FolderLock::Failed;
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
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
