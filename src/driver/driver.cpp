// The file processing driver and the program entry.
#include "driver/driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cabinet/common.h"
#include "driver/command_line.h"
#include "driver/file_search.h"
#include "driver/output_file.h"
#include "driver/progress.h"
#include "export/check_sink.h"
#include "export/csv_sink.h"
#include "export/file_facts.h"
#include "export/html_sink.h"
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
// for writing would destroy them. A folder walk comes upon the output of an
// earlier run, though, which is no filing-cabinet file: that one is left out
// of the files, and the run goes on.
bool outputIsInput(const std::string& outputName, std::vector<ArgumentFiles>& matches) {
  struct stat out {};
  if (::stat(outputName.c_str(), &out) != 0) return false;
  for (ArgumentFiles& found : matches) {
    for (auto file = found.files.begin(); file != found.files.end();) {
      struct stat in {};
      if (::stat(file->path.c_str(), &in) != 0 || in.st_dev != out.st_dev ||
          in.st_ino != out.st_ino) {
        ++file;
        continue;
      }
      if (!file->walked || detectFileType(file->path) != FILE_NOT_CABINET) return true;
      file = found.files.erase(file);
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
    case RUN_NO_FILENAME:
    case RUN_CHECK_NO_FILENAME: return "\nError: No filename given.\n";
    case RUN_ARCHIVE_ERROR: return "\nError: The archive folder cannot be created or read.\n";
    case RUN_ARCHIVE_FOREIGN:
      return "\nError: The archive folder holds files that fileclerk did not write;"
             " use --force to write there anyway.\n";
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

// The message of a lost output: its name and the system's reason.
void reportWriteError(const RunSettings& settings, int error, bool mailboxLost,
                      std::string_view databaseReason) {
  if (mailboxLost) {
    g_err.raw(writeErrorMessage(*settings.mbox, std::strerror(error != 0 ? error : EIO)));
    g_err.flush();
    return;
  }
  const std::string target = settings.database     ? *settings.database
                             : settings.outputName ? *settings.outputName
                                                   : std::string("standard output");
  const std::string reason = settings.database && error == 0
                                 ? std::string(databaseReason)
                                 : std::string(std::strerror(error != 0 ? error : EIO));
  g_err.raw(writeErrorMessage(target, reason));
  g_err.flush();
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
  // The findings exist only for the sinks that use them: without, no view
  // notes a thing.
  Findings findings;
  Findings* noted = sink.collectsFindings() ? &findings : nullptr;
  const FileRecord file{path, type, noted};
  if (const std::optional<FileStatus> known = sink.unchangedStatus(file)) return *known;
  const RecordSettings settings{translate, sink.textDemand(), noted};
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
      // Too short to be recognised, but perhaps the start of one.
      if (noted != nullptr) noteCutHead(*noted, path);
      break;
    case FILE_CANNOT_OPEN: break;
  }
  sink.endFile(file, status);
  return status;
}

RunResult processFiles(const RunSettings& settings, WorkBuffers& buffers) {
  configureOutput(settings.layout);
  if (settings.exportConflict) return RUN_EXPORT_CONFLICT;
  const bool checking = settings.check != CheckOutput::None;
  if (settings.files.empty()) return checking ? RUN_CHECK_NO_FILENAME : RUN_NO_FILENAME;

  // The matches are found before the output file is opened, so that an output
  // file that is one of them is refused before it is truncated.
  std::vector<ArgumentFiles> matches = findFiles(settings.files, settings.recursive);

  // The sinks of the records: the database replaces the CSV; the exports
  // that write files of their own run beside the one that writes the
  // output. The archive's folder is looked at and made before anything else
  // is opened.
  SinkSet sinks;
  std::optional<SqliteSink> database;
  std::optional<MboxSink> mbox;
  std::optional<CsvSink> csv;
  std::optional<JsonSink> json;
  std::optional<HtmlSink> html;
  std::optional<CheckSink> check;
  if (settings.htmlDir) {
    // The files the run hands on, in order: the pages are named after them.
    // A file the walk of a folder came upon is left out when it is no
    // filing-cabinet file, as the run below leaves it out.
    std::vector<std::string> paths;
    for (const ArgumentFiles& found : matches) {
      if (!found.folder.empty()) continue;
      for (const FoundFile& file : found.files) {
        if (file.walked && detectFileType(file.path) == FILE_NOT_CABINET) continue;
        paths.push_back(file.path);
      }
    }
    html.emplace(*settings.htmlDir, settings.htmlForce, std::move(paths));
    switch (html->check()) {
      case FolderCheck::Ok: break;
      case FolderCheck::Unusable: return RUN_ARCHIVE_ERROR;
      case FolderCheck::Foreign: return RUN_ARCHIVE_FOREIGN;
      case FolderCheck::HoldsInput: return RUN_OUTPUT_IS_INPUT;
    }
    if (!html->open()) return RUN_ARCHIVE_ERROR;
    sinks.add(*html);
  }
  if (settings.database) {
    if (outputIsInput(*settings.database, matches)) return RUN_OUTPUT_IS_INPUT;
    database.emplace(DatabaseOptions{settings.databaseTexts, settings.refresh});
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

  OutputFile outFile;
  if (writesOutputFile) {
    if (mbox && sameFile(*settings.mbox, *settings.outputName)) return RUN_OUTPUT_ERROR;
    if (outputIsInput(*settings.outputName, matches)) return RUN_OUTPUT_IS_INPUT;
    if (!openOutputFile(*settings.outputName, settings.append, outFile)) return RUN_OUTPUT_ERROR;
    g_out.toFd(outFile.fd);
  }
  if (settings.csv) {
    csv.emplace(settings.isoDates);
    // Appended to a file that has one already, the header line would be
    // read as a record.
    if (!outFile.holdsData()) csv->writeHeader();
    sinks.add(*csv);
  }
  if (settings.json) {
    json.emplace(settings.jsonTexts);
    sinks.add(*json);
  }
  // The check writes its own line for every file, status and all.
  if (checking) {
    check.emplace(settings.check == CheckOutput::Verbose);
    sinks.add(*check);
  }

  std::uint64_t filesFound = 0, bytesFound = 0;
  for (const ArgumentFiles& found : matches) {
    filesFound += found.files.size();
    for (const FoundFile& file : found.files) bytesFound += file.size;
  }
  // Without anything for the output, the run writes files of its own only,
  // as with a database.
  const int progressFd = !settings.writesOutput() ? -1
                         : outFile.fd >= 0        ? outFile.fd
                                                  : STDOUT_FILENO;
  Progress progress(progressWanted(settings.quiet, progressFd), filesFound, bytesFound);

  // After the first failed write nothing more is read: the output is lost.
  const auto outputLost = [&] {
    return g_out.failed() || (database && !database->ok()) || (mbox && !mbox->ok()) ||
           (json && !json->ok());
  };
  // Where the run stopped, when it did: the files from there on are not
  // stored.
  std::size_t stopArgument = matches.size(), stopFile = 0;
  for (std::size_t i = 0; i < settings.files.size() && !outputLost(); ++i) {
    // The files the database holds that the argument names, or its
    // wildcards match, but that are gone, get their rows marked as not found.
    std::vector<std::string> gone;
    if (database && matches[i].folder.empty() &&
        (matches[i].files.empty() || hasWildcards(settings.files[i])))
      gone = vanishedFiles(*database, settings.files[i]);
    if (!matches[i].folder.empty() || (matches[i].files.empty() && gone.empty())) {
      progress.clear();
      // The check gives these their line among the others.
      const bool folder = !matches[i].folder.empty();
      const std::string& name = folder ? matches[i].folder : settings.files[i];
      const FileStatus status = folder ? STATUS_IS_FOLDER : STATUS_NOT_FOUND;
      if (check)
        check->unreadable(name, status);
      else
        reportFileStatus(status, name);
      continue;
    }
    for (std::size_t j = 0; j < matches[i].files.size(); ++j) {
      const FoundFile& file = matches[i].files[j];
      progress.begin(file.path, file.size);
      const auto type = static_cast<FileType>(detectFileType(file.path));
      // A folder holds other files besides filing-cabinet files; those that
      // the walk came upon pass without a word.
      if (file.walked && type == FILE_NOT_CABINET) {
        progress.done();
        continue;
      }
      const FileStatus status =
          settings.writesRecords()
              ? recordFile(type, file.path, buffers, settings.translate(), sinks)
              : reportFile(type, file.path, buffers, settings.report);
      progress.done();
      if (status != STATUS_OK) progress.clear();
      if (!check) reportFileStatus(status, file.path);
      if (outputLost()) {
        stopArgument = i;
        stopFile = j + 1;
        break;
      }
    }
    if (outputLost()) break;
    // Only the database knows them.
    for (const std::string& path : gone) {
      progress.clear();
      reportFileStatus(
          recordFile(FILE_CANNOT_OPEN, path, buffers, settings.translate(), *database), path);
    }
  }
  progress.clear();
  if (database && !database->ok()) {
    for (std::size_t i = stopArgument; i < matches.size(); ++i) {
      for (std::size_t j = i == stopArgument ? stopFile : 0; j < matches[i].files.size(); ++j)
        database->notStored(matches[i].files[j].path);
    }
  }

  bool writeOk = g_out.flush() && (!json || json->ok());
  int writeError = g_out.failure();
  if (database) {
    writeOk = database->finish() && writeOk;
    const unsigned long long fileCount = database->filesWritten();
    const unsigned long long messageCount = database->messagesWritten();
    if (!settings.quiet) {
      g_err.format("%llu file%s and %llu message%s written to the database.\n", fileCount,
                   fileCount == 1 ? "" : "s", messageCount, messageCount == 1 ? "" : "s");
      if (const unsigned long long unchanged = database->filesUnchanged())
        g_err.format("%llu unchanged file%s left as stored (--refresh stores them again).\n",
                     unchanged, unchanged == 1 ? "" : "s");
    }
    g_err.flush();
    database->close();
  }
  bool mailboxLost = false;
  if (mbox) {
    // The count is only told of a mailbox that was written whole.
    if (mbox->finish()) {
      const unsigned long long messageCount = mbox->messagesWritten();
      if (!settings.quiet) {
        g_err.format("%llu message%s written to the mailbox.\n", messageCount,
                     messageCount == 1 ? "" : "s");
      }
    } else {
      g_err.raw("The mailbox could not be written whole.\n");
      mailboxLost = writeOk;
      if (writeOk) writeError = mbox->failure();
      writeOk = false;
    }
    g_err.flush();
  }
  bool archiveOk = true;
  if (html) {
    archiveOk = html->finish();
    const unsigned long long fileCount = html->filesWritten();
    const unsigned long long messageCount = html->messagesWritten();
    if (!settings.quiet) {
      g_err.format("%llu file%s and %llu message%s written to the archive.\n", fileCount,
                   fileCount == 1 ? "" : "s", messageCount, messageCount == 1 ? "" : "s");
    }
    g_err.flush();
  }
  const bool quiet = g_out.brokenPipe();
  if (outFile.fd >= 0) {
    g_out.toMemory(nullptr);
    // An empty JSON Lines file is kept: it says that no message was found.
    if (!closeOutputFile(*settings.outputName, outFile, !writeOk || settings.json) && writeOk) {
      writeOk = false;
      writeError = errno;
    }
  }
  if (!writeOk && !quiet) {
    reportWriteError(settings, writeError, mailboxLost,
                     database ? database->error() : std::string());
    return RUN_WRITE_ERROR;
  }
  if (!archiveOk) {
    g_err.raw(writeErrorMessage(*settings.htmlDir, "the archive could not be written"));
    g_err.flush();
    return RUN_WRITE_ERROR;
  }
  if (check && check->failures() > 0) return RUN_CHECK_FAILED;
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
    case CommandAction::ListOptions:
      g_out.raw(optionListText());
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
    result = processFiles(resolveSettings(cl), buffers);
  if (const char* message = runResultMessage(result)) {
    g_err.raw(message);
    g_err.flush();
  }
  freeWorkBuffers(buffers);
  g_out.flush();
  return exitStatus(result);
}

}  // namespace fileclerk
