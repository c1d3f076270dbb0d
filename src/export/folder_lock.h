// One run at a time in an output folder (the HTML archive, a Maildir): the
// folder is locked for the run, so that two runs never read its list of
// files at the same time and then delete each other's. The lock is the
// system's (see platform::Folder::tryLock): it goes when the run ends,
// however it ends, and leaves nothing behind in the folder.
#pragma once

#include <string>

namespace fileclerk {

namespace platform {
class Folder;
}
class Notices;

/// How long a run waits for another run to let go of a folder, by default.
inline constexpr int kFolderLockWaitMs = 30'000;

enum class FolderLock {
  Held,      ///< this run holds the folder now
  Busy,      ///< another run held it for the whole wait
  Failed,    ///< the folder cannot be locked: its file system has no locks
};

/// Locks the open folder for as long as it stays open.
/// When another run holds it, tells notices once ("Waiting for another run
/// that writes <what> (at most N seconds)...") and waits for up to waitMs.
FolderLock lockFolder(platform::Folder& folder, const std::string& what, int waitMs, Notices* notices);

}  // namespace fileclerk
