// The life cycle that every output of a run shares. An export takes the
// records of the run (it is a RecordSink) and has the run around it: the
// files it will write, so that one check refuses an output that is an input
// or that another export writes too; its opening; whether it was lost on the
// way; and its end, with its summary line and the message of its failure.
// The run knows its exports only through this interface.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "report/message_record.h"

namespace fileclerk {

class OutputSink;
struct RunOutput;

/// Why an export cannot be written; found before any file is read.
enum class Refusal : std::uint8_t {
  None,           ///< it can be written
  CannotCreate,   ///< its file cannot be created or opened
  IsInput,        ///< a file it would write is one of the run's inputs
  FolderUnusable, ///< its folder cannot be made or read
  FolderForeign,  ///< its folder holds files that fileclerk did not write
  Told,           ///< it cannot be written, and told why through its notices
  /// Files that fileclerk did not write bear names it would replace or
  /// remove; never written over, --force or not.
  FolderClaimed,
};

/// How an export ended.
struct ExportEnd {
  /// Everything it was handed is written, and in place.
  bool whole = true;
  /// Lines for the person running it, written whatever --quiet says (the
  /// files a lost database did not store, a mailbox not written whole).
  std::string notes;
  /// Its summary line ("3 files and 5 messages written to the database."),
  /// left out with --quiet.
  std::string summary;
  /// When not whole: the message of the failure, with its line ends; empty
  /// when the export stopped without a word (the reader of the output went
  /// away) and the run is not taken to have failed for it.
  std::string failure;
  /// A check that found a file that is not whole or cannot be read.
  bool checkFailed = false;
};

/// Where an export tells the person running it what it is doing while it
/// does it (that it waits for another program, why it cannot open its file).
/// The run hands in one that writes to standard error, behind what the
/// output holds so far.
class Notices {
 public:
  virtual ~Notices() = default;
  /// line ends in its line end.
  virtual void tell(std::string_view line) = 0;
};

/// One output of a run. Its life cycle: targets() and prepare() before
/// anything is opened; open(); the files of the run as records, for as long
/// as it is not lost(); finish(). An export that was not opened is never
/// finished.
class Export : public RecordSink {
 public:
  /// The files it writes (not folders): none may be an input of the run or
  /// a file that another export writes.
  virtual std::vector<std::string> targets() const { return {}; }
  /// Looks at what it will write before any export is opened, and writes
  /// nothing.
  virtual Refusal prepare() { return Refusal::None; }
  /// Opens it; anything but Refusal::None stops the run before it reads a
  /// file.
  virtual Refusal open() = 0;
  /// It can take nothing more (a write failed): the run reads no further.
  virtual bool lost() const { return false; }
  /// A file that the run names but will not hand on, because an output was
  /// lost before it.
  virtual void notRead(const std::string& path) { (void)path; }
  /// The names of the files that this export holds from earlier runs
  /// directly in the folder canonicalFolder (a resolved path). The run hands
  /// those that its arguments name but that are gone on to this export
  /// alone, as files that cannot be opened, so that it stops claiming their
  /// messages.
  /// The names go to each one by one, as they are read (a folder may hold
  /// very many), valid for the call only.
  using HeldFile = std::function<void(std::string_view name)>;
  virtual void heldFilesIn(const std::string& canonicalFolder, const HeldFile& each) {
    (void)canonicalFolder;
    (void)each;
  }
  /// The same for the folder canonicalFolder and every folder below it, as
  /// paths relative to it ("NAME", "SUB/NAME"): a recursive run stops
  /// claiming the messages of the files that are gone from a tree it walks.
  virtual void heldFilesBelow(const std::string& canonicalFolder, const HeldFile& each) {
    (void)canonicalFolder;
    (void)each;
  }
  /// It writes a line for every file and argument itself, status and all, in
  /// place of the status lines on standard error.
  virtual bool writesStatuses() const { return false; }
  /// With writesStatuses: an argument that names no file that can be read
  /// (a folder without --recursive, a name that matches nothing).
  virtual void unreadable(std::string_view name, FileStatus status) {
    (void)name;
    (void)status;
  }
  /// It may hold files of the run unchanged (unchangedStatus): the run then
  /// reads each file on its turn, so that such a file is not read at all.
  virtual bool skipsUnchangedFiles() const { return false; }
  /// The descriptor through which it writes the run's output stream, or -1:
  /// the progress line keeps off a terminal that the output is shown on.
  virtual int streamFd() const { return -1; }
  /// Writes out what it holds and closes it.
  virtual ExportEnd finish() = 0;
  /// A sink that writes the records of one file into into as this export
  /// would write them into the run's output, for an export that keeps
  /// nothing from one file to the next: a worker then writes a file into
  /// memory ahead of its turn. nullptr for an export that keeps something
  /// (a count, a database, a folder): it takes every file in the order of
  /// the run. Called on the workers' threads: it reads only settings.
  virtual std::unique_ptr<RecordSink> fileRenderer(RunOutput& into) const {
    (void)into;
    return nullptr;
  }
};

/// "1 file", "2 files": count and noun, in the plural but for one.
inline std::string countOf(std::uint64_t count, std::string_view noun) {
  std::string text = std::to_string(count);
  text += ' ';
  text += noun;
  if (count != 1) text += 's';
  return text;
}

/// The run's output, standard output or the /O: file, as the exports that
/// write into it see it.
struct RunOutput {
  OutputSink& sink;
  /// Its name in messages: the file's name, or "standard output".
  std::string name = "standard output";
  /// Appended onto a file that holds something already; known once the
  /// output is open.
  bool holdsData = false;
};

}  // namespace fileclerk
