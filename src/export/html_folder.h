// The folder of an HTML archive: which of its files fileclerk wrote (the
// manifest), whether a run may write there, and the writing of its files
// under temporary names that are renamed into place when complete.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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
};

class ArchiveFolder {
 public:
  ArchiveFolder() = default;
  ArchiveFolder(const ArchiveFolder&) = delete;
  ArchiveFolder& operator=(const ArchiveFolder&) = delete;
  ~ArchiveFolder();

  /// Looks at the folder dir without writing anything. planned are the
  /// names the run will write, inputs the paths it reads.
  FolderCheck check(const std::string& dir, bool force, const std::vector<std::string>& planned,
                    const std::vector<std::string>& inputs);
  /// Creates the folder when missing, removes temporary files a broken run
  /// left, and lists the planned names in the manifest with those of the
  /// last run, so that a run that breaks off leaves a folder that a new run
  /// recognises. After a successful check only.
  bool open(const std::vector<std::string>& planned);

  /// Adds the names of files that the run knows only late (the pages of
  /// the indexes) to the manifest before any of them is written, so that a
  /// run that breaks off still leaves a folder that a new run recognises.
  /// False, adding nothing, when the manifest cannot be written or when one
  /// of the names is already a file of the folder that is one of inputs.
  bool plan(const std::vector<std::string>& more, const std::vector<std::string>& inputs);

  /// A new file of the folder: written through text() and flush(), put in
  /// place under its name by commit().
  class File {
   public:
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();
    /// The text not yet written; append to it, then call flush().
    std::string& text() { return text_; }
    /// Writes the text once it holds a good amount (or always, with force).
    void flush(bool force = false);
    bool ok() const { return ok_; }

   private:
    friend class ArchiveFolder;
    int fd_ = -1;
    std::string temporary_;
    std::string text_;
    bool ok_ = true;
  };

  /// Starts a new file; false when none can be created.
  bool create(File& file);
  /// Writes the rest of file and renames it to name; false on any failure
  /// (the file is then removed).
  bool commit(File& file, const std::string& name);

  /// An unnamed scratch file in the folder for text that waits for its
  /// page (read back with pread); -1 when none can be had.
  int scratch();

  /// Removes the files of the last run's manifest that this run did not
  /// write and lists what it wrote in the manifest.
  bool finish(const std::set<std::string>& written);

  const std::string& path() const { return dir_; }

 private:
  std::string temporaryName();

  std::string dir_;
  int dirFd_ = -1;
  bool missing_ = false;
  std::set<std::string> previous_;  ///< the names of the manifest found
  std::set<std::string> listed_;    ///< the names of the manifest written by open() and plan()
  std::vector<std::string> leftovers_;  ///< temporary files of a broken run
  unsigned long serial_ = 0;
};

}  // namespace fileclerk
