// The folder of an HTML archive: which of its files fileclerk wrote (the
// manifest), whether a run may write there, and the writing of its files
// under temporary names that are renamed into place when complete.
#pragma once

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "export/folder_lock.h"
#include "export/line_sorter.h"
#include "export/run_paths.h"
#include "export/text_store.h"
#include "platform/platform.h"

namespace fileclerk {

/// The file in the folder that lists what fileclerk wrote there.
inline constexpr std::string_view kArchiveManifest = ".fileclerk-manifest";

/// Whether name may be a file of the archive: lower-case ASCII letters,
/// digits, "-" and ".", not starting with a dot, at most 100 bytes. Names
/// from a manifest that are no such name are never written or removed.
bool isArchiveFileName(std::string_view name);

/// What the check of a folder found.
enum class FolderCheck {
  Ok,           ///< missing (to be created), empty, or holding only what fileclerk wrote
  Unusable,     ///< no folder, or one that cannot be read
  Foreign,      ///< it holds files that fileclerk did not write (and no --force)
  HoldsInput,   ///< a file the run would replace or remove is one of its inputs
  /// Files that fileclerk did not write bear names that the run would
  /// replace or remove (claimed() names them); refused even with --force.
  Claimed,
  Busy,         ///< another run writes the folder, and did for the whole wait
};

/// What the manifest records of one file: its size and SHA-256 as fileclerk
/// wrote it, and its inode and modification time then (a file that still has
/// them and its size is not read again to be known). A file listed by an
/// earlier version, by name alone, has none of it.
///
/// Kept as numbers, not as the manifest's text: an archive of a hundred
/// thousand pages has as many records, twice over on a run over an earlier
/// one.
struct ManifestRecord {
  std::uint64_t size = 0;
  std::array<std::uint8_t, 32> digest{};  ///< SHA-256
  std::uint64_t inode = 0;
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  bool recorded = false;
  bool stamped = false;  ///< whether the inode and time above were had
};

/// The records of a manifest by name, kept compact: the names in a store of
/// texts, the records in one vector, and an order by name made when it is
/// asked for. A name recorded again counts with its last record.
class ManifestRecords {
 public:
  void set(std::string_view name, const ManifestRecord& record);
  /// The record of name, or null. Not while another thread sets records.
  const ManifestRecord* find(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  /// Hands each name and its record to take, in the order of the names.
  template <typename Take>
  void forEach(Take&& take) const {
    sort();
    for (const std::uint32_t i : order_) take(nameOf(entries_[i]), entries_[i].record);
  }
  bool empty() const { return entries_.empty(); }
  /// The number of names, and the index-th of them in order.
  std::size_t size() const {
    sort();
    return order_.size();
  }
  std::string_view name(std::size_t index) const {
    sort();
    return nameOf(entries_[order_[index]]);
  }

 private:
  struct Entry {
    std::uint32_t name = 0;
    std::uint32_t length = 0;
    ManifestRecord record;
  };
  std::string_view nameOf(const Entry& entry) const { return names_.text(entry.name, entry.length); }
  /// Makes order_ (the last entry of each name, by name) when it is out of date.
  void sort() const;

  TextStore names_;
  std::deque<Entry> entries_;  ///< never copied as it grows
  mutable std::vector<std::uint32_t> order_;
  mutable bool sorted_ = true;
};

class Notices;

class ArchiveFolder {
 public:
  ArchiveFolder() = default;
  ArchiveFolder(const ArchiveFolder&) = delete;
  ArchiveFolder& operator=(const ArchiveFolder&) = delete;
  ~ArchiveFolder();

  /// Takes the folder dir for this run (waiting for another run that holds
  /// it, with a notice) and looks at it without writing anything. planned
  /// are the names the run will write, inputs the paths it reads. A file is
  /// fileclerk's when the manifest lists it with the size and digest it has;
  /// any other file is foreign, and one of them that bears a name the run
  /// would replace or remove refuses the run, --force or not.
  /// inputs must last until open().
  FolderCheck check(const std::string& dir, bool force, const NameSet& planned,
                    const RunPaths& inputs, Notices* notices = nullptr,
                    int lockWaitMs = kFolderLockWaitMs);
  /// The same with lists of names and paths.
  FolderCheck check(const std::string& dir, bool force, const std::vector<std::string>& planned,
                    const std::vector<std::string>& inputs, Notices* notices = nullptr,
                    int lockWaitMs = kFolderLockWaitMs);
  /// After check: the foreign files that bear the archive's names.
  const std::vector<std::string>& claimed() const { return claimed_; }
  /// Creates the folder when missing, removes temporary files a broken run
  /// left, and rewrites the manifest, to which every file is added with its
  /// size and digest as it is put in place: a run that breaks off leaves a
  /// folder whose every file a new run recognises. After a successful check
  /// only.
  bool open(const NameSet& planned);
  bool open(const std::vector<std::string>& planned);

  /// Looks at the names of files that the run knows only late (the pages of
  /// the indexes) before any of them is written: false when one of them is
  /// already a file of the folder that fileclerk did not write (claimed()
  /// then names it) or that is one of inputs. Each is added to the manifest
  /// as it is put in place, like every other file.
  bool plan(const std::vector<std::string>& more, const RunPaths& inputs);
  bool plan(const std::vector<std::string>& more, const std::vector<std::string>& inputs);

  /// A new file of the folder: written through text() and flush(), put in
  /// place under its name by commit().
  class File {
   public:
    File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();
    /// The text not yet written; append to it, then call flush().
    std::string& text() { return text_; }
    /// Hands the text to the folder's writing thread once it holds a good
    /// amount (or always, with force).
    void flush(bool force = false);
    /// False once a write of the file is known to have failed.
    bool ok() const;

   private:
    friend class ArchiveFolder;
    struct Stream;  // what the writing thread keeps of the file
    ArchiveFolder* folder_ = nullptr;
    std::shared_ptr<Stream> stream_;
    std::string text_;
  };
  /// Starts a new file; false when none can be created. Files may be
  /// created, written and committed from several threads at once (each file
  /// by one of them).
  bool create(File& file);
  /// Writes the rest of file and renames it to name, on the folder's
  /// writing thread: false on a failure known now (the file is then
  /// removed); one that shows later makes finish() false. The manifest is
  /// put in place at once.
  bool commit(File& file, const std::string& name);

  /// An unnamed scratch file in the folder for text that waits for its
  /// page (read back with pread); -1 when none can be had.
  int scratch();

  /// Removes the files of the last run's manifest that this run did not
  /// write and lists what it wrote in the manifest.
  bool finish(const std::set<std::string>& written);
  /// The same with what this run put in place as what it wrote: no list of
  /// the names is needed beside the folder's own.
  bool finish();

  const std::string& path() const { return dir_; }
  /// The system's reason (errno) of the first file of the folder that could
  /// not be made, written or put in place; 0 when none failed.
  int firstError() const;

 private:
  std::string temporaryName();
  bool finish(const std::set<std::string>* written);  // all of records_ when null
  FolderCheck examine(bool force, const NameSet& planned, const RunPaths& inputs);
  bool isOurs(const std::string& name, const platform::FileInfo& info) const;
  bool lock(Notices* notices, int waitMs);
  /// The manifest of entries.
  bool writeManifest(const ManifestRecords& entries);
  /// Puts the manifest in place of the journal.
  bool commitManifest(File& manifest);
  void noteError(int error);
  // The writing thread: the files' bytes are digested and written, and the
  // files put in place, in the order the run handed them on.
  struct Job {
    enum class Kind { Write, Commit, Drop };
    Kind kind = Kind::Write;
    std::shared_ptr<File::Stream> file;
    std::string text;  ///< to write
    std::string name;  ///< to put the file in place under
  };
  std::string hand(Job&& job);  // gives a buffer back for the next text
  void work();
  void drain();
  bool commitNow(File::Stream& file, const std::string& name);
  void stop();

  std::string dir_;
  platform::Folder folder_;
  int journalFd_ = -1;  ///< the manifest, open for adding records
  bool missing_ = false;
  Notices* notices_ = nullptr;
  int lockWaitMs_ = kFolderLockWaitMs;
  bool force_ = false;
  const RunPaths* inputs_ = nullptr;  ///< until open()
  PathVector ownInputs_;  ///< the inputs when check() was handed a list
  ManifestRecords previous_;  ///< the manifest found
  /// What this run wrote, as the lines of the manifest (on the writing
  /// thread until it is drained): sorted through a scratch file, since a
  /// large archive has a hundred thousand of them.
  LineSorter records_{[this] { return folder_.createScratch(temporaryName()); }};
  std::vector<std::string> leftovers_;  ///< temporary files of a broken run
  std::vector<std::string> claimed_;
  std::atomic<unsigned long> serial_{0};  ///< files are created from more than one thread
  int error_ = 0;  ///< under mutex_
  bool commitFailed_ = false;  ///< under mutex_: a file not put in place
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  std::vector<std::string> spare_;  ///< buffers of written texts
  std::size_t waitingBytes_ = 0;
  bool working_ = false;  ///< a job is being done
  bool stopping_ = false;
  std::thread writer_;
};

}  // namespace fileclerk
