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
#include "export/json_sink.h"
#include "export/mbox_sink.h"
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

// Whether two names name one file that exists.
bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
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
    case RUN_EXPORT_CONFLICT:
      return "\nError: /JSON and /DB both write the output; choose one of them.\n";
    case RUN_NO_MEMORY: return "\nError: Not enough main memory available.\n";
    case RUN_NO_FILENAME: return "\nError: No filename given.\n";
    case RUN_WRITE_ERROR: return "\nError: Output could not be written.\n";
    default: return nullptr;
  }
}

namespace {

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
  if (settings.exportConflict) return RUN_EXPORT_CONFLICT;
  if (settings.files.empty()) return RUN_NO_FILENAME;

  // The matches are found before the output file is opened, so that an output
  // file that is one of them is refused before it is truncated.
  const std::vector<std::vector<std::string>> matches = findAllMatchingFiles(settings.files);

  // The sinks of the records: the database replaces the CSV; the exports
  // that write files of their own run beside the one that writes the output.
  SinkSet sinks;
  std::optional<SqliteSink> database;
  std::optional<MboxSink> mbox;
  std::optional<CsvSink> csv;
  std::optional<JsonSink> json;
  if (settings.database) {
    if (outputIsInput(*settings.database, matches)) return RUN_OUTPUT_IS_INPUT;
    database.emplace(settings.databaseTexts);
    if (!database->open(*settings.database)) return RUN_OUTPUT_ERROR;
    sinks.add(*database);
  }
  // The mailbox is never the database or the output file as well: the two
  // writers would destroy each other's work.
  const bool writesOutputFile = settings.outputName && settings.writesOutput();
  if (settings.mbox) {
    if (outputIsInput(*settings.mbox, matches)) return RUN_OUTPUT_IS_INPUT;
    if ((settings.database && sameFile(*settings.mbox, *settings.database)) ||
        (writesOutputFile && sameFile(*settings.mbox, *settings.outputName)))
      return RUN_OUTPUT_ERROR;
    mbox.emplace();
    if (!mbox->open(*settings.mbox, settings.append)) return RUN_OUTPUT_ERROR;
    sinks.add(*mbox);
  }

  int outFd = -1;
  if (writesOutputFile) {
    if (mbox && sameFile(*settings.mbox, *settings.outputName)) return RUN_OUTPUT_ERROR;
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
  if (settings.json) {
    json.emplace(settings.jsonTexts);
    sinks.add(*json);
  }

  for (std::size_t i = 0; i < settings.files.size() && !g_out.brokenPipe(); ++i) {
    if (matches[i].empty()) {
      reportFileStatus(STATUS_NOT_FOUND, settings.files[i]);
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
  }

  bool writeOk = g_out.flush() && (!json || json->ok());
  if (database) {
    writeOk = database->finish() && writeOk;
    const unsigned long long fileCount = database->filesWritten();
    const unsigned long long messageCount = database->messagesWritten();
    g_err.format("%llu file%s and %llu message%s written to the database.\n", fileCount,
                 fileCount == 1 ? "" : "s", messageCount, messageCount == 1 ? "" : "s");
    g_err.flush();
    database->close();
  }
  if (mbox) {
    // The count is only told of a mailbox that was written whole.
    if (mbox->finish()) {
      const unsigned long long messageCount = mbox->messagesWritten();
      g_err.format("%llu message%s written to the mailbox.\n", messageCount,
                   messageCount == 1 ? "" : "s");
    } else {
      g_err.raw("The mailbox could not be written whole.\n");
      writeOk = false;
    }
    g_err.flush();
  }
  const bool quiet = g_out.brokenPipe();
  if (outFd >= 0) {
    // Only a regular file is deleted when it stayed empty: a device or a pipe
    // has no length, and removing it by name would remove the node. An empty
    // JSON Lines file is kept: it says that no message was found.
    struct stat st {};
    const bool emptyRegular = ::fstat(outFd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
    if (::close(outFd) != 0) writeOk = false;
    g_out.toMemory(nullptr);
    if (emptyRegular && writeOk && !settings.json) ::unlink(settings.outputName->c_str());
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
  if (result == RUN_OUTPUT_IS_INPUT) return RUN_OUTPUT_ERROR;
  if (result == RUN_EXPORT_CONFLICT) return RUN_BAD_OPTION;
  return result;
}

}  // namespace fileclerk
