// What fileclerk asks of the operating system, in one place. The rest of the
// program includes no system header and knows the system only through this
// interface; one implementation file per system (posix.cpp, windows.cpp)
// is chosen by the build.
//
// Descriptors are the C runtime's int descriptors on every system (on
// Windows each one wraps a handle, opened in binary mode). Names are UTF-8;
// where the system wants UTF-16, they are converted at this boundary. A
// call that fails returns -1 or false and leaves errno set to say why, with
// the POSIX error numbers of <cerrno> on every system.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fileclerk::platform {

/// What tells one file from every other while both exist: device and inode
/// on POSIX, the volume's serial number and the file's index on Windows.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t indexHigh = 0;  ///< the upper half of a 128-bit index (0 on POSIX)
  std::uint64_t index = 0;

  friend bool operator==(const FileId&, const FileId&) = default;
  friend auto operator<=>(const FileId&, const FileId&) = default;
};

enum class Kind : unsigned char {
  Unknown,  ///< a listing that did not say (ask statEntry)
  Regular,
  Folder,
  Link,     ///< a symbolic link, a junction or another reparse point
  Pipe,     ///< a pipe or a socket
  Other,    ///< a device or anything else
};

struct FileInfo {
  Kind kind = Kind::Unknown;
  std::uint64_t size = 0;
  std::int64_t modifiedSeconds = 0;      ///< since 1970-01-01 00:00 UTC
  std::int64_t modifiedNanoseconds = 0;  ///< within that second
  FileId id;
  unsigned permissions = 0;  ///< the permission bits where the system has them

  bool regular() const { return kind == Kind::Regular; }
  bool folder() const { return kind == Kind::Folder; }
  std::int64_t modifiedNs() const { return modifiedSeconds * 1'000'000'000LL + modifiedNanoseconds; }
};

// ---- Start-up --------------------------------------------------------------

/// Made once before anything else: a write into a closed pipe fails instead
/// of ending the process; every descriptor is binary; the console shows
/// UTF-8 for the run (and what it showed before comes back at exit).
void startUp();

/// The program's arguments (without its own name) as UTF-8. On Windows they
/// are taken from the UTF-16 command line, not from argv.
std::vector<std::string> arguments(int argc, char** argv);

// ---- Files -----------------------------------------------------------------

/// Opens the file at path for reading so that nothing can block: without
/// waiting (a pipe or a device may have taken the place of a file since it
/// was found), and kept only when it is a regular file on disk (a reserved
/// device name is none). -1 with EINVAL for a name that is there but no
/// regular file. A path too long for one call is opened a folder at a time.
int openRegular(const std::string& path);

/// What the path names, following links or not. A path too long for one
/// call is looked at a folder at a time.
bool statPath(const std::string& path, FileInfo& info, bool followLinks = true);
bool statDescriptor(int fd, FileInfo& info);

/// Reads and writes that retry when a signal interrupts them. The count
/// read or written (0 at the end of a file), or -1 with errno. A write into
/// a closed pipe fails with EPIPE on every system. A read at an offset no
/// file can reach finds nothing.
std::int64_t readSome(int fd, void* buffer, std::size_t n);
std::int64_t readAt(int fd, void* buffer, std::size_t n, std::uint64_t offset);
std::int64_t writeSome(int fd, const void* buffer, std::size_t n);
std::int64_t writeAt(int fd, const void* buffer, std::size_t n, std::uint64_t offset);
bool closeFile(int fd);

inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

/// How an output is opened. It is made when missing (or, with exclusive,
/// only when nothing of that name is there, a symbolic link included).
struct OutputMode {
  bool exclusive = false;
  bool append = false;
  bool truncate = false;
  bool readable = false;
};
int openOutput(const std::string& path, OutputMode mode);

/// A new file of a unique name beginning with stem in its folder, open for
/// reading and writing. The name it got is put in stem.
int createUnique(std::string& stem);
/// A file for the run's own use, made as createUnique makes it, gone from
/// its folder at once (or, where the system cannot do that, when it is
/// closed). The name it had is put in stem.
int createScratch(std::string& stem);
/// $TMPDIR or /tmp; the user's temporary folder on Windows.
std::string temporaryFolder();

/// The permission bits that a new file of the user gets, and a change of
/// them on an open file (nothing happens where the system has none).
unsigned newFilePermissions();
void setPermissions(int fd, unsigned permissions);

bool removeFile(const std::string& path);
/// Moves from into the place of to, replacing a file there.
bool renameFile(const std::string& from, const std::string& to);
/// Makes the folder (0 when made, else -1 with errno; EEXIST when there).
int makeFolder(const std::string& path);

/// The path with every link resolved, when the file is there.
std::optional<std::string> resolvedPath(const std::string& path);
std::string currentFolder();

/// The calendar parts of a time in UTC.
bool utcParts(std::time_t seconds, std::tm& parts);

long processId();

/// The number of cores this process may run on (its affinity mask where the
/// system has one), at least 1.
int availableCores();

// ---- Stopping a run ----------------------------------------------------------

/// From here on SIGINT and SIGTERM (on Windows: Ctrl+C, Ctrl+Break and the
/// console window closed) are noted, once each: a second one ends the
/// process at once. A run told to stop ends after the file it is at, with
/// its outputs ended as after a lost output.
void catchStopSignals();
/// A stop signal came.
bool stopRequested();
/// When a stop signal came: ends the process by it, as it would have ended
/// without stopping first. Else returns.
void endByStopSignal();

// ---- Folders ---------------------------------------------------------------

/// One entry of a folder listing. kind is Unknown where the listing does
/// not say.
struct FolderEntry {
  std::string name;
  Kind kind = Kind::Unknown;
};

class FolderReader;

/// An open folder. Its entries are opened, made, renamed and removed
/// relative to it: on POSIX through the folder's descriptor (so that the
/// folder stays the one that was opened, and a link in it is never
/// followed), on Windows through its path.
class Folder {
 public:
  Folder() = default;
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  /// The folder at path ("" is the current one); a path too long for one
  /// call is opened a folder at a time.
  static Folder open(const std::string& path);
  /// The subfolder name of this one, not through a link.
  Folder child(const std::string& name) const;
  /// The folder above this one.
  Folder parent() const;

  bool isOpen() const { return fd_ >= 0; }
  void close();

  /// The folder itself.
  bool info(FileInfo& info) const;
  /// An entry of the folder, its link looked at or followed.
  bool statEntry(const std::string& name, FileInfo& info, bool followLinks) const;
  /// An entry opened for reading without blocking and without following a
  /// link (a regular file is not checked for: the caller looks).
  int openEntry(const std::string& name) const;
  /// A new entry (none of that name may be there, not even a link), for
  /// writing, or for reading and writing.
  int createEntry(const std::string& name, bool readable, unsigned permissions = 0666) const;
  /// An entry for adding to its end, not through a link.
  int appendEntry(const std::string& name) const;
  /// A file for the run's own use, gone from the folder at once or, where
  /// the system cannot do that, when it is closed.
  int createScratch(const std::string& name) const;
  bool removeEntry(const std::string& name) const;
  /// Puts the entry from in the place of the entry to, which may be there.
  bool replaceEntry(const std::string& from, const std::string& to) const;
  /// Renames the entry from to the entry to of folder into (this folder
  /// when null), replacing a file there.
  bool renameEntry(const std::string& from, const std::string& to,
                   const Folder* into = nullptr) const;

  enum class LockResult { Held, Busy, Failed };
  /// Tries once to lock the folder for this process (released when the
  /// folder is closed, or the process ends): Busy when another holds it,
  /// Failed when it cannot be locked. flock of the folder's descriptor on
  /// POSIX (Failed: a file system without locks); on Windows, where a folder
  /// takes no lock and a lock file would be a file in it, a mutex of the
  /// system named after the folder's resolved path (which holds for the
  /// runs of one machine only).
  LockResult tryLock();

 private:
  friend class FolderReader;
  int fd_ = -1;            ///< the folder's descriptor (on Windows: 0 while open)
  std::string path_;       ///< where the system needs it: the folder's path
  std::intptr_t lock_ = -1;  ///< where the system needs it: the handle that holds the lock
};

/// The entries of a folder, one by one, without "." and "..": a folder of
/// any size costs the memory of one entry.
class FolderReader {
 public:
  explicit FolderReader(const Folder& folder);
  FolderReader(const FolderReader&) = delete;
  FolderReader& operator=(const FolderReader&) = delete;
  ~FolderReader();

  /// The next entry; false at the end or on an error (then error() says).
  bool next(FolderEntry& entry);
  /// false when the folder could not be read from the start.
  bool isOpen() const { return state_ != nullptr; }
  int error() const { return error_; }

 private:
  void* state_ = nullptr;
  int error_ = 0;
};

// ---- Terminal --------------------------------------------------------------

/// Whether fd is a terminal (on Windows: a console; the null device is none).
bool isTerminal(int fd);
/// Its width in columns; 0 when not known.
std::size_t terminalWidth(int fd);
/// Lets the terminal take the control sequences of the progress line.
void enableControlSequences(int fd);

// ---- SHA-256 ---------------------------------------------------------------

using Sha256Digest = std::array<std::uint8_t, 32>;

/// A SHA-256 as its bytes arrive: the system's own (OpenSSL's libcrypto on
/// POSIX, CNG on Windows).
class Sha256Context {
 public:
  Sha256Context();
  Sha256Context(const Sha256Context&) = delete;
  Sha256Context& operator=(const Sha256Context&) = delete;
  ~Sha256Context();
  void update(const void* bytes, std::size_t n);
  /// The digest of what came; false when it could not be had.
  bool finish(Sha256Digest& digest);
  bool ok() const { return ok_; }

 private:
  void* state_ = nullptr;
  bool ok_ = false;
};

// ---- Errors ----------------------------------------------------------------

/// What a failed write means for the run.
enum class WriteError {
  None,
  ClosedPipe,  ///< the reader went away: the run ends quietly
  NoSpace,
  Other,
};
WriteError writeErrorKind(int error);

/// The errno that a Windows error code of a failed call stands for (the
/// codes are numbers, so the rule is the same and tested on every system).
/// onPipe: the handle is a pipe, where EINVAL also means that the reader
/// went away.
int errnoOfWindowsError(unsigned long code, bool onPipe);

}  // namespace fileclerk::platform
