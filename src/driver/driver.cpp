// The file processing driver and the program entry.
#include "driver/driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "cabinet/common.h"
#include "driver/command_line.h"
#include "driver/file_search.h"
#include "export/csv_sink.h"
#include "export/file_facts.h"
#include "export/sink_set.h"
#include "export/sqlite_sink.h"
#include "report/output.h"
#include "views/article_view.h"
#include "views/email_view.h"
#include "views/forum_message_view.h"
#include "views/story_view.h"
#include "views/thread_view.h"

namespace fileclerk {

namespace {

// The output file may never be one of the files that are read: opening it
// for writing would destroy them.
bool outputIsInput(const std::string& outputName,
                   const std::vector<std::vector<std::string>>& matches) {
  struct stat out {};
  if (::stat(outputName.c_str(), &out) != 0) return false;
  for (const auto& paths : matches) {
    for (const std::string& path : paths) {
      struct stat in {};
      if (::stat(path.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        return true;
    }
  }
  return false;
}

int openOutput(const std::string& name, bool append) {
  if (name.empty()) return -1;
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (append ? O_APPEND : O_TRUNC);
  int fd;
  do {
    fd = ::open(name.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

void reportFileStatus(int status, const std::string& path) {
  if (status == STATUS_OK) return;
  // What the report wrote so far goes out first, so that a terminal shows the
  // status line after the report of the files before it.
  g_out.flush();
  // The name is padded to the width of a DOS file name.
  constexpr std::size_t kNameWidth = 12;
  std::string_view name = fileNamePart(path);
  g_err.raw(g_margin);
  g_err.raw(name);
  if (name.size() < kNameWidth) g_err.blanks(kNameWidth - name.size());
  g_err.raw(" - ");
  g_err.raw(fileStatusMessage(status));
  g_err.raw('\n');
  g_err.flush();
}

const char* runResultMessage(RunResult result) {
  switch (result) {
    case RUN_OUTPUT_ERROR: return "\nError: Specified output file cannot be created.\n";
    case RUN_OUTPUT_IS_INPUT: return "\nError: Output file is one of the input files.\n";
    case RUN_NO_MEMORY: return "\nError: Not enough main memory available.\n";
    case RUN_NO_FILENAME: return "\nError: No filename given.\n";
    case RUN_WRITE_ERROR: return "\nError: Output could not be written.\n";
    default: return nullptr;
  }
}

namespace {

bool hasWildcards(std::string_view pattern) {
  return fileNamePart(pattern).find_first_of("*?") != std::string_view::npos;
}

// The files that the database holds, that pattern names, and that are not
// there any more, as paths in the form the pattern gives them: their rows
// must not go on claiming messages of a file that is gone.
std::vector<std::string> vanishedFiles(SqliteSink& database, const std::string& pattern) {
  std::vector<std::string> gone;
  const std::string_view name = fileNamePart(pattern);
  if (name.empty()) return gone;
  const std::string dirPart = pattern.substr(0, pattern.size() - name.size());
  std::string folder = dirPart.empty() ? std::string(".") : dirPart;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  for (const StoredFile& stored : database.storedFilesIn(canonicalPath(folder))) {
    if (!matchesPattern(name, stored.name)) continue;
    const std::string path = dirPart + stored.name;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) continue;
    gone.push_back(path);
  }
  return gone;
}

// The status of a file of no known kind.
FileStatus statusOfUnknown(FileType type) {
  return type == FILE_CANNOT_OPEN ? STATUS_NOT_FOUND : STATUS_INVALID_FORMAT;
}

}  // namespace

FileStatus reportFile(FileType type, const std::string& path, WorkBuffers& buffers,
                      const ReportSettings& settings) {
  switch (type) {
    case FILE_EMAIL: return viewEmailFile(path, buffers.text, settings);
    case FILE_FORUM_MESSAGE: return viewForumMessageFile(path, buffers.text, settings);
    case FILE_FORUM_THREAD: return viewThreadFile(path, buffers.text, settings);
    case FILE_DISPLAY_ARTICLE: return viewArticleFile(path, buffers.text, settings);
    case FILE_NEWS_STORY: return viewStoryFile(path, buffers.text, settings);
    case FILE_NOT_CABINET:
    case FILE_CANNOT_OPEN: break;
  }
  return statusOfUnknown(type);
}

FileStatus recordFile(FileType type, const std::string& path, WorkBuffers& buffers,
                      bool translate, RecordSink& sink) {
  const FileRecord file{path, type};
  if (const std::optional<FileStatus> known = sink.unchangedStatus(file)) return *known;
  const RecordSettings settings{translate, sink.textDemand()};
  sink.beginFile(file);
  FileStatus status = statusOfUnknown(type);
  switch (type) {
    case FILE_EMAIL:
      status = readEmailRecords(path, buffers.text, buffers.texts, settings, sink);
      break;
    case FILE_FORUM_MESSAGE:
      status = readForumMessageRecords(path, buffers.text, settings, sink);
      break;
    case FILE_FORUM_THREAD: status = readThreadRecords(path, buffers.text, settings, sink); break;
    case FILE_DISPLAY_ARTICLE:
      status = readArticleRecords(path, buffers.text, settings, sink);
      break;
    case FILE_NEWS_STORY: status = readStoryRecords(path, buffers.text, settings, sink); break;
    case FILE_NOT_CABINET:
    case FILE_CANNOT_OPEN: break;
  }
  sink.endFile(file, status);
  return status;
}

RunResult processFiles(const RunSettings& settings, WorkBuffers& buffers) {
  configureOutput(settings.layout);
  if (settings.files.empty()) return RUN_NO_FILENAME;

  // The matches are found before the output file is opened, so that an output
  // file that is one of them is refused before it is truncated.
  const std::vector<std::vector<std::string>> matches = findAllMatchingFiles(settings.files);

  // The sinks of the records: the database replaces every other output.
  SinkSet sinks;
  std::optional<SqliteSink> database;
  std::optional<CsvSink> csv;
  if (settings.database) {
    if (outputIsInput(*settings.database, matches)) return RUN_OUTPUT_IS_INPUT;
    database.emplace(DatabaseOptions{settings.databaseTexts, settings.refresh});
    if (!database->open(*settings.database)) return RUN_OUTPUT_ERROR;
    sinks.add(*database);
  }

  int outFd = -1;
  if (settings.outputName && !settings.database) {
    if (outputIsInput(*settings.outputName, matches)) return RUN_OUTPUT_IS_INPUT;
    outFd = openOutput(*settings.outputName, settings.append);
    if (outFd < 0) return RUN_OUTPUT_ERROR;
    g_out.toFd(outFd);
  }
  if (settings.csv) {
    csv.emplace(settings.isoDates);
    csv->writeHeader();
    sinks.add(*csv);
  }

  for (std::size_t i = 0; i < settings.files.size() && !g_out.brokenPipe(); ++i) {
    const std::string& pattern = settings.files[i];
    // The files the database holds that the argument names, or its
    // wildcards match, but that are gone, get their rows marked as not found.
    std::vector<std::string> gone;
    if (database && (matches[i].empty() || hasWildcards(pattern)))
      gone = vanishedFiles(*database, pattern);
    if (matches[i].empty() && gone.empty()) {
      reportFileStatus(STATUS_NOT_FOUND, pattern);
      continue;
    }
    for (const std::string& path : matches[i]) {
      const auto type = static_cast<FileType>(detectFileType(path));
      const FileStatus status =
          settings.writesRecords()
              ? recordFile(type, path, buffers, settings.translate(), sinks)
              : reportFile(type, path, buffers, settings.report);
      reportFileStatus(status, path);
      if (g_out.brokenPipe()) break;
    }
    for (const std::string& path : gone)
      reportFileStatus(recordFile(FILE_CANNOT_OPEN, path, buffers, settings.translate(), sinks),
                       path);
  }

  bool writeOk = g_out.flush();
  if (database) {
    writeOk = database->finish() && writeOk;
    const unsigned long long fileCount = database->filesWritten();
    const unsigned long long messageCount = database->messagesWritten();
    g_err.format("%llu file%s and %llu message%s written to the database.\n", fileCount,
                 fileCount == 1 ? "" : "s", messageCount, messageCount == 1 ? "" : "s");
    if (const unsigned long long unchanged = database->filesUnchanged())
      g_err.format("%llu unchanged file%s left as stored (--refresh stores them again).\n",
                   unchanged, unchanged == 1 ? "" : "s");
    g_err.flush();
    database->close();
  }
  const bool quiet = g_out.brokenPipe();
  if (outFd >= 0) {
    // Only a regular file is deleted when it stayed empty: a device or a pipe
    // has no length, and removing it by name would remove the node.
    struct stat st {};
    const bool emptyRegular = ::fstat(outFd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
    if (::close(outFd) != 0) writeOk = false;
    g_out.toMemory(nullptr);
    if (emptyRegular && writeOk) ::unlink(settings.outputName->c_str());
  }
  if (!writeOk && !quiet) return RUN_WRITE_ERROR;
  return RUN_OK;
}

int runProgram(const std::vector<std::string>& args) {
  g_out.toFd(STDOUT_FILENO);
  g_err.toFd(STDERR_FILENO);
  CommandLine cl = parseCommandLine(args);
  switch (cl.action) {
    case CommandAction::Usage:
    case CommandAction::Help:
      g_out.raw(usageText());
      g_out.flush();
      return cl.action == CommandAction::Usage ? RUN_USAGE : RUN_OK;
    case CommandAction::Version:
      g_out.raw("fileclerk " FILECLERK_VERSION "\n");
      g_out.flush();
      return RUN_OK;
    case CommandAction::BadOption:
      g_err.raw("\nError: Unknown option '");
      g_err.raw(cl.badOption);
      g_err.raw("'. Use --help for the usage.\n");
      g_err.flush();
      return RUN_BAD_OPTION;
    case CommandAction::Run: break;
  }

  WorkBuffers buffers;
  RunResult result = allocWorkBuffers(buffers);
  if (result == RUN_OK)
    result = processFiles(resolveSettings(cl), buffers);
  if (const char* message = runResultMessage(result)) {
    g_err.raw(message);
    g_err.flush();
  }
  freeWorkBuffers(buffers);
  g_out.flush();
  return result == RUN_OUTPUT_IS_INPUT ? RUN_OUTPUT_ERROR : result;
}

}  // namespace fileclerk
