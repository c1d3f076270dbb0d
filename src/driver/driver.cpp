// The file processing driver and the program entry.
#include "driver/driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "cabinet/common.h"
#include "driver/command_line.h"
#include "driver/file_search.h"
#include "driver/output_file.h"
#include "driver/progress.h"
#include "report/db_record.h"
#include "report/output.h"
#include "report/sqlite_export.h"
#include "views/article_view.h"
#include "views/email_view.h"
#include "views/forum_message_view.h"
#include "views/story_view.h"
#include "views/thread_view.h"

namespace fileclerk {

namespace {

constexpr const char* kDbHeaderLine =
    "\"File\",\"Type\",\"Forum\",\"Section\",\"Message ID\",\"Parent ID\",\"Subject\","
    "\"To\",\"To ID\",\"From\",\"From ID\",\"Creation Date\",\"Creation Time\","
    "\"Message Body\"\n";

int clampInt(int value, int low, int high) {
  if (value <= low) return low;
  if (value >= high) return high;
  return value;
}

// The output file may never be one of the files that are read: opening it
// for writing would destroy them.
bool outputIsInput(const std::string& outputName, const std::vector<ArgumentFiles>& matches) {
  struct stat out {};
  if (::stat(outputName.c_str(), &out) != 0) return false;
  for (const ArgumentFiles& found : matches) {
    for (const FoundFile& file : found.files) {
      struct stat in {};
      if (::stat(file.path.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        return true;
    }
  }
  return false;
}

// The "Type" name of a kind of file, as the export writes it.
const char* kindName(std::uint8_t type) {
  switch (type) {
    case FILE_EMAIL: return "E-Mail";
    case FILE_FORUM_MESSAGE: return "Forum message";
    case FILE_FORUM_THREAD: return "Forum thread";
    case FILE_DISPLAY_ARTICLE: return "Display article";
    case FILE_NEWS_STORY: return "News story";
    default: return nullptr;
  }
}

std::optional<std::string> modifiedTime(const struct stat& st) {
  struct tm parts {};
  if (::gmtime_r(&st.st_mtime, &parts) == nullptr) return std::nullopt;
  std::array<char, 32> buf{};
  if (std::strftime(buf.data(), buf.size(), "%Y-%m-%d %H:%M:%S", &parts) == 0) return std::nullopt;
  return std::string(buf.data());
}

}  // namespace

const char* fileStatusMessage(int status) {
  switch (status) {
    case STATUS_OK: return "OK.";
    case STATUS_NOT_FOUND: return "Error: File not found";
    case STATUS_INVALID_FORMAT: return "Error: Invalid file format";
    case STATUS_OPEN_ERROR: return "Error opening file";
    case STATUS_HEADER_ERROR: return "Error reading message header";
    case STATUS_BODY_ERROR: return "Error reading message body";
    case STATUS_IS_FOLDER: return "Error: Is a folder (use --recursive)";
    default: return "Unknown error code !!!";
  }
}

void reportFileStatus(int status, const std::string& path) {
  if (status == STATUS_OK) return;
  // What the report wrote so far goes out first, so that a terminal shows the
  // status line after the report of the files before it.
  g_out.flush();
  std::string_view name = fileNamePart(path);
  g_err.raw(g_margin);
  g_err.raw(name);
  if (name.size() < 12) g_err.blanks(12 - name.size());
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
    default: return nullptr;
  }
}

namespace {

// The view of a file whose type byte detectFileType has read.
int viewFile(std::uint8_t type, const std::string& path, WorkBuffers& buffers,
             OptionFlags options) {
  switch (type) {
    case FILE_EMAIL:
      return viewEmailFile(path, buffers.workBuffer1, buffers.workBuffer2, buffers.workBuffer3,
                           options);
    case FILE_FORUM_MESSAGE: return viewForumMessageFile(path, buffers.workBuffer1, options);
    case FILE_FORUM_THREAD:
      return viewThreadFile(path, buffers.workBuffer1, buffers.workBuffer2, options);
    case FILE_DISPLAY_ARTICLE: return viewArticleFile(path, buffers.workBuffer1, options);
    case FILE_NEWS_STORY: return viewStoryFile(path, buffers.workBuffer1, options);
    case FILE_CANNOT_OPEN: return STATUS_NOT_FOUND;
    default: return STATUS_INVALID_FORMAT;
  }
}

// Hands one file to its view inside the file's database transaction. Files
// of no known kind get no row.
int processFileIntoDatabase(const std::string& path, std::uint8_t type, WorkBuffers& buffers,
                            OptionFlags options) {
  const char* kind = kindName(type);
  struct stat st {};
  std::uint64_t size = 0;
  std::optional<std::string> modified;
  if (kind != nullptr && ::stat(path.c_str(), &st) == 0) {
    size = static_cast<std::uint64_t>(st.st_size);
    modified = modifiedTime(st);
  }
  if (kind == nullptr || !g_sqlite.beginFile(path, kind, size, modified))
    return viewFile(type, path, buffers, options);
  const int status = viewFile(type, path, buffers, options);
  g_sqlite.endFile(status, fileStatusMessage(status));
  return status;
}

}  // namespace

int processFile(const std::string& path, WorkBuffers& buffers, OptionFlags options) {
  return viewFile(detectFileType(path), path, buffers, options);
}

RunResult processFiles(OptionFlags options, int margin, int lineLength,
                       const std::optional<std::string>& outputName,
                       const std::vector<std::string>& files, WorkBuffers& buffers,
                       const std::optional<std::string>& databaseName) {
  // Without wrapping every run uses margin 0 and line length 80; an export
  // has no margin.
  if (!(options & OPT_WRAP)) {
    margin = 0;
    lineLength = 80;
  }
  if (options & OPT_DB) margin = 0;
  margin = clampInt(margin, 0, 20);
  lineLength = clampInt(lineLength, 65, 255);
  configureOutput(options, margin, lineLength);
  g_isoDates = (options & OPT_ISODATES) != 0;

  if (files.empty()) return RUN_NO_FILENAME;

  // The matches are found before the output file is opened, so that an output
  // file that is one of them is refused before it is truncated.
  const std::vector<ArgumentFiles> matches = findFiles(files, (options & OPT_RECURSIVE) != 0);

  if (databaseName) {
    options |= OPT_SQLITE;
    configureOutput(options, margin, lineLength);
    if (outputIsInput(*databaseName, matches)) return RUN_OUTPUT_IS_INPUT;
    if (!g_sqlite.open(*databaseName)) return RUN_OUTPUT_ERROR;
  } else {
    options = static_cast<OptionFlags>(options & ~OPT_SQLITE);
  }

  OutputFile outFile;
  if (outputName && !databaseName) {
    if (outputIsInput(*outputName, matches)) return RUN_OUTPUT_IS_INPUT;
    if (!openOutputFile(*outputName, (options & OPT_APPEND) != 0, outFile)) return RUN_OUTPUT_ERROR;
    g_out.toFd(outFile.fd);
  }

  if (options & OPT_MAXHEADER) options |= OPT_HEADER;
  // Appended to a file that has one already, the header line would be read
  // as a record.
  if ((options & OPT_DB) && !databaseName && !outFile.holdsData()) g_out.raw(kDbHeaderLine);

  std::uint64_t filesFound = 0, bytesFound = 0;
  for (const ArgumentFiles& found : matches) {
    filesFound += found.files.size();
    for (const FoundFile& file : found.files) bytesFound += file.size;
  }
  const int progressFd = databaseName ? -1 : outFile.fd >= 0 ? outFile.fd : STDOUT_FILENO;
  Progress progress(progressWanted((options & OPT_QUIET) != 0, progressFd), filesFound, bytesFound);

  // After the first failed write nothing more is read: the output is lost.
  const auto outputLost = [&] { return g_out.failed() || (databaseName && !g_sqlite.ok()); };
  for (std::size_t i = 0; i < files.size() && !outputLost(); ++i) {
    if (!matches[i].folder.empty() || matches[i].files.empty()) {
      progress.clear();
      if (!matches[i].folder.empty()) {
        reportFileStatus(STATUS_IS_FOLDER, matches[i].folder);
      } else {
        reportFileStatus(STATUS_NOT_FOUND, files[i]);
      }
      continue;
    }
    for (const FoundFile& file : matches[i].files) {
      progress.begin(file.path, file.size);
      const std::uint8_t type = detectFileType(file.path);
      // A folder holds other files besides filing-cabinet files; those that
      // the walk came upon pass without a word.
      const bool silent = file.walked && type == FILE_NOT_CABINET;
      int status = STATUS_OK;
      if (!silent) {
        status = databaseName ? processFileIntoDatabase(file.path, type, buffers, options)
                              : viewFile(type, file.path, buffers, options);
      }
      progress.done();
      if (status != STATUS_OK) progress.clear();
      reportFileStatus(status, file.path);
      if (outputLost()) break;
    }
  }
  progress.clear();

  bool writeOk = g_out.flush();
  int writeError = g_out.failure();
  if (databaseName) {
    writeOk = g_sqlite.finish() && writeOk;
    const unsigned long long fileCount = g_sqlite.filesWritten();
    const unsigned long long messageCount = g_sqlite.messagesWritten();
    if (!(options & OPT_QUIET)) {
      g_err.format("%llu file%s and %llu message%s written to the database.\n", fileCount,
                   fileCount == 1 ? "" : "s", messageCount, messageCount == 1 ? "" : "s");
    }
    g_err.flush();
    g_sqlite.close();
  }
  bool quiet = g_out.brokenPipe();
  if (outFile.fd >= 0) {
    g_out.toMemory(nullptr);
    if (!closeOutputFile(*outputName, outFile, !writeOk) && writeOk) {
      writeOk = false;
      writeError = errno;
    }
  }
  if (!writeOk && !quiet) {
    const std::string target = databaseName ? *databaseName
                               : outputName ? *outputName
                                            : std::string("standard output");
    const std::string reason = databaseName && writeError == 0
                                   ? std::string("the database could not be written")
                                   : std::string(std::strerror(writeError != 0 ? writeError : EIO));
    g_err.raw(writeErrorMessage(target, reason));
    g_err.flush();
    return RUN_WRITE_ERROR;
  }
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
      g_err.raw(commandLineErrorMessage(cl));
      g_err.flush();
      return RUN_BAD_OPTION;
    case CommandAction::Run: break;
  }

  WorkBuffers buffers;
  RunResult result = allocWorkBuffers(buffers);
  if (result == RUN_OK)
    result = processFiles(cl.options, cl.margin, cl.lineLength, cl.outputName, cl.files, buffers,
                          cl.databaseName);
  if (const char* message = runResultMessage(result)) {
    g_err.raw(message);
    g_err.flush();
  }
  freeWorkBuffers(buffers);
  g_out.flush();
  return result == RUN_OUTPUT_IS_INPUT ? RUN_OUTPUT_ERROR : result;
}

}  // namespace fileclerk
