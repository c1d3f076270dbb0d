// Support for the tests: temporary folders, capturing the output sinks in
// memory, and running the built program as a user would.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cabinet/types.h"
#include "driver/command_line.h"
#include "driver/settings.h"
#include "export/export.h"
#include "report/output.h"

namespace fileclerk::test {

/// A fresh folder that is removed with everything in it at the end of scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  /// path() + "/" + name
  std::string file(const std::string& name) const;
  /// Writes bytes to the file name in the folder and returns its path.
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

/// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
/// Makes the folder at path (its parent must exist); false when it cannot.
bool makeFolder(const std::string& path);

/// An output and a standard error that write into strings, with the
/// character set and drawing style that the command line cl resolves to and
/// its margin and line length as they are (so that a printer can be tried in
/// any layout): the sinks to hand to what writes, and what they were given.
class CapturedOutput {
 public:
  explicit CapturedOutput(const CommandLine& cl = {});
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  OutputSink& outSink() { return outSink_; }
  OutputSink& errSink() { return errSink_; }
  /// Notices that go to the captured standard error, behind what the output
  /// holds, as a run's do.
  Notices& notices() { return notices_; }
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }
  void clear() { out_.clear(), err_.clear(); }

 private:
  class ErrorNotices final : public Notices {
   public:
    explicit ErrorNotices(CapturedOutput& captured) : captured_(captured) {}
    void tell(std::string_view line) override {
      captured_.outSink_.flush();
      captured_.errSink_.raw(line);
      captured_.errSink_.flush();
    }

   private:
    CapturedOutput& captured_;
  };

  std::string out_;
  std::string err_;
  OutputSink outSink_;
  OutputSink errSink_;
  ErrorNotices notices_{*this};
};

/// What handling one file wrote, and its status.
struct FileRun {
  int status = -1;
  std::string out;
  std::string err;
};

/// Hands the file at path to the view of kind as a run with the command line
/// cl would (in the layout of its margin and line length, as given): its
/// report, or with /DB its CSV records (without the header line), captured.
FileRun runFileAs(FileType kind, const std::string& path, const CommandLine& cl);

/// The result of running the fileclerk executable.
struct RunOutcome {
  int status = -1;  ///< exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

/// The modification time that runIntoDatabase gives a file before it reads
/// it, as the database stores it.
inline constexpr const char* kDatabaseFileTime = "1995-07-01 12:00:00";

/// The size of the file at path; 0 when it cannot be read.
std::uint64_t fileSize(const std::string& path);

/// Every row of the tables files, messages, recipients and items of the
/// database at path as text, one line per row in the order of the rows'
/// ids (recipients and items by message and position): the table name, then
/// every column as name=value in the table's order. NULL stays NULL,
/// integers are written bare, text in single quotes with quotes doubled,
/// backslashes doubled and line ends, tabs and other control bytes escaped
/// (\n, \r, \t, \xNN).
std::string databaseRows(const std::string& dbPath);

/// The rows that sql gives in the database at dbPath (opened read-only),
/// one line per row, its values joined by "|" and NULL for a null;
/// "(cannot open)" or "(error: ...)" when the query cannot run.
std::string queryRows(const std::string& dbPath, const std::string& sql);

/// What reading one file into a database stored, and its status.
struct DatabaseRun {
  int status = -1;
  std::string rows;  ///< databaseRows of the database
  std::string err;   ///< what was written to standard error meanwhile
};

/// Hands the file at path to the view of kind through the record path of a
/// run into a fresh SQLite database (with the texts unless withTexts is
/// false), and returns the rows stored. The file's modification time is
/// set to kDatabaseFileTime first.
DatabaseRun runIntoDatabase(FileType kind, const std::string& path, bool withTexts = true);

/// Runs the built fileclerk with args in the folder cwd (the current one when
/// empty), standard input empty.
RunOutcome runFileclerk(const std::vector<std::string>& args, const std::string& cwd = "");

/// What command, run by sh, writes to standard output.
std::string commandOutput(const std::string& command);

/// The exit status of command, run by sh (-1 when it did not exit), and what
/// it wrote to standard output.
std::pair<int, std::string> runCommand(const std::string& command);

/// s quoted for sh: in single quotes, each of its own written '\''.
std::string shellQuoted(const std::string& s);

/// runFileclerk as a user without privileges: as "nobody" when the tests run
/// as root (who may open every file), else as the user running them. The
/// folders it works in must let others in.
RunOutcome runFileclerkAsUser(const std::vector<std::string>& args, const std::string& cwd = "");

}  // namespace fileclerk::test
