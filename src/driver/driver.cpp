// The file processing driver and the program entry.
#include "driver/driver.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "cabinet/common.h"
#include "driver/command_line.h"
#include "driver/exports.h"
#include "driver/file_jobs.h"
#include "driver/file_search.h"
#include "driver/progress.h"
#include "driver/record_tape.h"
#include "export/export.h"
#include "export/export_set.h"
#include "export/file_facts.h"
#include "export/sink_set.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "report/line_name.h"
#include "report/output.h"
#include "views/article_view.h"
#include "views/email_view.h"
#include "views/forum_message_view.h"
#include "views/story_view.h"
#include "views/thread_view.h"

namespace fileclerk {

namespace {

// An output may never be one of the files that are read: opening it for
// writing would destroy them. A folder walk comes upon the output of an
// earlier run, though, which is no filing-cabinet file: that one is left out
// of the files, and the run goes on.
bool outputIsInput(const std::string& outputName, FoundFiles& matches) {
  platform::FileInfo out;
  if (!platform::statPath(outputName, out)) return false;
  std::string path;
  for (std::size_t i = 0; i < matches.all().size();) {
    matches.pathOf(i, path);
    platform::FileInfo in;
    if (!platform::statPath(path, in) || in.id != out.id) {
      ++i;
      continue;
    }
    if (!matches.file(i).walked || detectFileType(path) != FILE_NOT_CABINET) return true;
    matches.remove(i);
  }
  return false;
}

// Whether two names name one file: the same file when both exist, the same
// name in the same folder when neither does yet.
bool sameTarget(const std::string& a, const std::string& b) {
  platform::FileInfo sa;
  platform::FileInfo sb;
  const bool aExists = platform::statPath(a, sa);
  const bool bExists = platform::statPath(b, sb);
  if (aExists && bExists) return sa.id == sb.id;
  if (aExists || bExists) return false;
  const auto resolved = [](const std::string& path) {
    const std::string_view name = fileNamePart(path);
    const std::string folder = path.substr(0, path.size() - name.size());
    return canonicalPath(folder.empty() ? std::string(".") : folder) + preferredSeparator() +
           std::string(name);
  };
  return resolved(a) == resolved(b);
}

// What a refused export means for the run.
RunResult refusalResult(Refusal refusal) {
  switch (refusal) {
    case Refusal::None: break;
    case Refusal::CannotCreate: return RUN_OUTPUT_ERROR;
    case Refusal::IsInput: return RUN_OUTPUT_IS_INPUT;
    case Refusal::FolderUnusable: return RUN_ARCHIVE_ERROR;
    case Refusal::FolderForeign: return RUN_ARCHIVE_FOREIGN;
    case Refusal::Told: return RUN_EXPORT_REFUSED;
    case Refusal::FolderClaimed: return RUN_ARCHIVE_CLAIMED;
  }
  return RUN_OK;
}

// Opens the exports, after checking every file they would write against the
// inputs and against each other: no export is opened when one of them
// cannot be written.
RunResult openExports(ExportSet& exports, FoundFiles& matches) {
  std::vector<std::string> targets;
  for (const auto& output : exports.exports()) {
    for (const std::string& target : output->targets()) {
      if (outputIsInput(target, matches)) return RUN_OUTPUT_IS_INPUT;
      // Two writers of one file would destroy each other's work.
      for (const std::string& other : targets) {
        if (sameTarget(target, other)) return RUN_OUTPUT_ERROR;
      }
      targets.push_back(target);
    }
  }
  for (const auto& output : exports.exports()) {
    if (const Refusal refusal = output->prepare(); refusal != Refusal::None)
      return refusalResult(refusal);
  }
  for (const auto& output : exports.exports()) {
    if (const Refusal refusal = output->open(); refusal != Refusal::None)
      return refusalResult(refusal);
  }
  return RUN_OK;
}

// The notices of the exports go to standard error, behind what the output
// holds so far.
class ErrorNotices final : public Notices {
 public:
  ErrorNotices(OutputSink& out, OutputSink& err) : out_(out), err_(err) {}
  void tell(std::string_view line) override {
    out_.flush();
    err_.raw(line);
    err_.flush();
  }

 private:
  OutputSink& out_;
  OutputSink& err_;
};

bool hasWildcards(std::string_view pattern) {
  return fileNamePart(pattern).find_first_of("*?") != std::string_view::npos;
}

// A file that an export holds from an earlier run but that is gone.
struct VanishedFile {
  Export* holder;
  std::string path;
};

// The files that the exports hold, that pattern names, and that are not
// there any more, as paths in the form the pattern gives them.
std::vector<VanishedFile> vanishedFiles(const ExportSet& exports, const std::string& pattern) {
  std::vector<VanishedFile> gone;
  const std::string_view name = fileNamePart(pattern);
  if (name.empty()) return gone;
  const std::string dirPart = pattern.substr(0, pattern.size() - name.size());
  const std::string folder = dirPart.empty() ? std::string(".") : withoutTrailingSeparators(dirPart);
  const std::string resolved = canonicalPath(folder);
  for (const auto& holder : exports.exports()) {
    holder->heldFilesIn(resolved, [&](std::string_view held) {
      if (!matchesPattern(name, held)) return;
      std::string path = dirPart + std::string(held);
      platform::FileInfo info;
      if (platform::statPath(path, info) && info.regular()) return;
      gone.push_back({holder.get(), std::move(path)});
    });
  }
  return gone;
}

// For a recursive argument: the files that the exports hold in the folder
// that dirPart names ("" for the current one, else ending in "/") and every
// folder below it that a walk goes into, whose names match pattern, and that
// are gone.
std::vector<VanishedFile> vanishedBelow(const ExportSet& exports, const std::string& dirPart,
                                        std::string_view pattern) {
  std::vector<VanishedFile> gone;
  const std::string folder = dirPart.empty() ? std::string(".") : withoutTrailingSeparators(dirPart);
  const std::string resolved = canonicalPath(folder);
  for (const auto& holder : exports.exports()) {
    holder->heldFilesBelow(resolved, [&](std::string_view held) {
      if (!matchesPattern(pattern, fileNamePart(held))) return;
      // A walk leaves out the folders whose names begin with ".".
      bool hidden = held.empty() || held[0] == '.';
      for (std::size_t at = 0; !hidden && at + 1 < held.size(); ++at)
        hidden = isPathSeparator(held[at]) && held[at + 1] == '.';
      if (hidden) return;
      std::string path = dirPart + std::string(held);
      platform::FileInfo info;
      if (platform::statPath(path, info) && info.regular()) return;
      gone.push_back({holder.get(), std::move(path)});
    });
  }
  return gone;
}

// Whether a recursive run walks the argument: a folder, or a pattern whose
// wildcards are matched below its folder too. Its folder part, for
// vanishedBelow, in dirPart and its pattern in pattern.
bool walkedArgument(const std::string& argument, std::string& dirPart, std::string& pattern) {
  if (!hasWildcards(argument)) {
    platform::FileInfo info;
    if (argument.empty() || !platform::statPath(argument, info) || !info.folder()) return false;
    dirPart = withoutTrailingSeparators(argument);
    if (pathRootLength(dirPart) != dirPart.size()) dirPart += '/';
    pattern = "*";
    return true;
  }
  const std::string_view name = fileNamePart(argument);
  dirPart = argument.substr(0, argument.size() - name.size());
  pattern = std::string(name);
  return true;
}

// The status of a file of no known kind, or that cannot be opened.
FileStatus statusOfUnknown(FileType type, const std::string& path) {
  return type == FILE_CANNOT_OPEN ? cannotOpenStatus(path) : STATUS_INVALID_FORMAT;
}

// Hands the file at path to the view of type, which hands its messages on
// to sink between beginFile and endFile; returns its status. The findings go
// to noted.
FileStatus readRecords(FileType type, const std::string& path, WorkBuffers& buffers,
                       bool translate, RecordSink& sink, Findings* noted);

// The files of the arguments that the run reads, in the order it reads them:
// the order in which the workers take them.
std::vector<FileJob> jobsOf(const FoundFiles& matches) {
  std::vector<FileJob> jobs;
  jobs.reserve(matches.all().size());
  std::size_t first = 0;
  for (std::size_t i = 0; i < matches.size(); ++i) {
    const ArgumentFiles found = matches[i];
    const std::size_t count = found.files.size();
    if (found.folder.empty()) {
      for (std::size_t j = 0; j < count; ++j) {
        const FoundFile file = matches.file(first + j);
        if (!file.unreadable)
          jobs.push_back({file.size, static_cast<std::uint32_t>(first + j), file.walked});
      }
    }
    first += count;
  }
  return jobs;
}

// The most workers that read ahead of exports that take the records on the
// writer's thread (the database, the mailbox, the archive, the JSON Lines).
constexpr std::size_t kTapeWorkers = 2;

// The workers of a run of several: each reads a file into memory as the
// writer would write it (the report with the output's layout, or the tape of
// its records), with work buffers of its own.
class ReadAhead {
 public:
  ReadAhead(const RunSettings& settings, const FoundFiles& matches, const ExportSet& exports,
            const OutputSink& out)
      : settings_(settings),
        matches_(matches),
        jobs_(jobsOf(matches)),
        demand_(exports.textDemand()),
        collects_(exports.collectsFindings()),
        layout_(settings.layout),
        visibleControls_(out.visibleControls()),
        exports_(exports),
        rendered_(rendersPerFile(exports)),
        // Where every record goes to the exports on the writer, the writer
        // sets the pace: more readers ahead of it only take the machine
        // from it.
        buffers_(settings.writesRecords() && !rendered_
                     ? std::min<std::size_t>(static_cast<std::size_t>(settings.jobs), kTapeWorkers)
                     : static_cast<std::size_t>(settings.jobs)) {
    for (WorkBuffers& b : buffers_) {
      // A worker without its buffers grows them as it goes.
      (void)allocWorkBuffers(b);
    }
    sinks_ = std::make_unique<OutputSink[]>(buffers_.size());
    pool_ = std::make_unique<FileJobs>(
        jobs_, buffers_.size(),
        [this](const FileJob& job, std::size_t worker, FileWork& work) { read(job, worker, work); },
        resultsBudget(buffers_.size()));
  }
  ~ReadAhead() {
    pool_.reset();
    for (WorkBuffers& b : buffers_) freeWorkBuffers(b);
  }

  FileJobs& pool() { return *pool_; }
  /// The workers write the records into the output themselves.
  bool rendered() const { return rendered_; }

 private:
  // Whether every export writes a file's records as a worker can, into
  // memory and without keeping anything for the next file.
  static bool rendersPerFile(const ExportSet& exports) {
    OutputSink probe;
    RunOutput into{probe};
    return std::all_of(exports.exports().begin(), exports.exports().end(),
                       [&](const auto& e) { return e->fileRenderer(into) != nullptr; });
  }

  void read(const FileJob& job, std::size_t worker, FileWork& work) {
    std::string path;
    matches_.pathOf(job.file, path);
    work.type = detectFileType(path);
    if (job.walked && work.type == FILE_NOT_CABINET) return;
    // Room for about the output at once (a quarter more than the file), in
    // place of growing to it a step at a time with a copy at each.
    if (work.type != FILE_NOT_CABINET && (rendered_ || !settings_.writesRecords())) {
      const std::size_t estimate = static_cast<std::size_t>(job.size + job.size / 4);
      if (work.output.capacity() < estimate) work.output.reserve(estimate);
    }
    // Each worker writes through a buffer of its own, kept from file to
    // file, into the output of the file: small writes cost no call, and the
    // text is converted straight into the buffer.
    OutputSink& sink = sinks_[worker];
    if (settings_.writesRecords() && rendered_) {
      sink.toMemory(&work.output, true);
      sink.setLayout(layout_);
      sink.setVisibleControls(visibleControls_);
      RunOutput into{sink};
      {
        std::vector<std::unique_ptr<RecordSink>> renderers;
        SinkSet all;
        for (const auto& e : exports_.exports()) {
          renderers.push_back(e->fileRenderer(into));
          all.add(*renderers.back());
        }
        work.status = recordFile(work.type, path, buffers_[worker], settings_.translate(), all);
      }
      // The renderers are gone, with all they wrote: the output is whole.
      sink.toMemory(nullptr);
      return;
    }
    if (settings_.writesRecords()) {
      work.tape = std::make_unique<RecordTape>(demand_, collects_);
      work.status = readRecords(work.type, path, buffers_[worker], settings_.translate(),
                                *work.tape, work.tape->findings());
      return;
    }
    sink.toMemory(&work.output, true);
    sink.setLayout(layout_);
    sink.setVisibleControls(visibleControls_);
    work.status = reportFile(sink, work.type, path, buffers_[worker], settings_.report);
    sink.toMemory(nullptr);
  }

  const RunSettings& settings_;
  const FoundFiles& matches_;
  std::vector<FileJob> jobs_;
  TextDemand demand_;
  bool collects_;
  OutputLayout layout_;
  bool visibleControls_;
  const ExportSet& exports_;
  bool rendered_;
  std::vector<WorkBuffers> buffers_;
  std::unique_ptr<OutputSink[]> sinks_;  // one for each worker
  std::unique_ptr<FileJobs> pool_;
};

// Reads every file that the arguments found, into the report (written to
// out) or the exports, until an export is lost or the run is told to stop;
// the status lines and the progress go to err. With several jobs the files
// are read ahead by workers and put out here in order.
void readFiles(const RunSettings& settings, const FoundFiles& matches, ExportSet& exports,
               WorkBuffers& buffers, OutputSink& out, OutputSink& err) {
  std::uint64_t filesFound = 0, bytesFound = 0;
  for (const FoundFile& file : matches.all()) {
    filesFound += file.unreadable ? 0 : 1;
    bytesFound += file.size;
  }
  Progress progress(err, progressWanted(settings.quiet, exports.streamFd()), filesFound,
                    bytesFound);
  const bool ownStatuses = exports.writesStatuses();
  // Where the run stopped, when it did: the exports that were lost are told
  // of the files from there on.
  std::size_t stopArgument = matches.size(), stopFile = 0;
  std::optional<ReadAhead> ahead;
  // An export that holds files unchanged decides on each file's turn
  // whether it is read at all: workers would read them all ahead.
  const bool skipsUnchanged = std::any_of(exports.exports().begin(), exports.exports().end(),
                                          [](const auto& e) { return e->skipsUnchangedFiles(); });
  if (settings.jobs > 1 && !skipsUnchanged && matches.all().size() <= kMostFileJobs)
    ahead.emplace(settings, matches, exports, out);
  std::size_t jobIndex = 0;
  const auto stopped = [&] { return exports.lost() || platform::stopRequested(); };
  for (std::size_t i = 0; i < matches.size() && !stopped(); ++i) {
    const ArgumentFiles found = matches[i];
    // The files the exports hold that the argument names, or its wildcards
    // match, but that are gone.
    std::vector<VanishedFile> gone;
    std::string walkedDir, walkedPattern;
    if (settings.recursive && found.folder.empty() &&
        walkedArgument(settings.files[i], walkedDir, walkedPattern))
      gone = vanishedBelow(exports, walkedDir, walkedPattern);
    else if (found.folder.empty() && (found.files.empty() || hasWildcards(settings.files[i])))
      gone = vanishedFiles(exports, settings.files[i]);
    if (!found.folder.empty() || (found.files.empty() && gone.empty())) {
      progress.clear();
      const bool folder = !found.folder.empty();
      const std::string_view name = folder ? found.folder : std::string_view(settings.files[i]);
      const FileStatus status = folder ? STATUS_IS_FOLDER : STATUS_NOT_FOUND;
      if (ownStatuses)
        exports.unreadable(name, status);
      else
        reportFileStatus(out, err, status, fileNamePart(name));
      continue;
    }
    for (std::size_t j = 0; j < found.files.size(); ++j) {
      const FoundFile& file = found.files[j];
      if (file.unreadable) {
        // A folder of the search that cannot be read: its line says so, in
        // the order of the walk.
        progress.clear();
        if (ownStatuses)
          exports.unreadable(file.path, STATUS_OPEN_ERROR);
        else
          reportFileStatus(out, err, STATUS_OPEN_ERROR, lineName(file.statusName()));
        continue;
      }
      progress.begin(file.path, file.size);
      FileWork* work = ahead ? &ahead->pool().take(jobIndex) : nullptr;
      const bool readAhead = work != nullptr && !work->left;
      const FileType type = readAhead ? work->type : detectFileType(file.path);
      // A folder holds other files besides filing-cabinet files; those that
      // the walk came upon pass without a word.
      if (file.walked && type == FILE_NOT_CABINET) {
        progress.done();
        if (ahead) ahead->pool().done(jobIndex);
        ++jobIndex;
        continue;
      }
      FileStatus status = STATUS_OK;
      if (readAhead && settings.writesRecords() && !ahead->rendered()) {
        const FileRecord record{file.path, type, work->tape->findings()};
        const std::optional<FileStatus> known = exports.unchangedStatus(record);
        status = known ? *known : work->tape->play(record, exports);
      } else if (readAhead) {
        out.prepared(work->output);
        status = work->status;
      } else {
        status = settings.writesRecords()
                     ? recordFile(type, file.path, buffers, settings.translate(), exports)
                     : reportFile(out, type, file.path, buffers, settings.report);
      }
      if (ahead) ahead->pool().done(jobIndex);
      ++jobIndex;
      progress.done();
      if (status != STATUS_OK) progress.clear();
      // The name of a file that the walk came upon is the walk's, not the
      // user's: one file is one line, whatever the name holds.
      if (!ownStatuses) {
        const std::string_view name = file.statusName();
        reportFileStatus(out, err, status, file.walked ? lineName(name) : std::string(name));
      }
      if (stopped()) {
        stopArgument = i;
        stopFile = j + 1;
        break;
      }
    }
    if (stopped()) break;
    for (const VanishedFile& file : gone) {
      progress.clear();
      reportFileStatus(
          out, err,
          recordFile(FILE_CANNOT_OPEN, file.path, buffers, settings.translate(), *file.holder),
          fileNamePart(file.path));
    }
  }
  // The workers stop before the exports hear of the files not read.
  ahead.reset();
  progress.clear();
  for (const auto& output : exports.exports()) {
    if (!output->lost()) continue;
    for (std::size_t i = stopArgument; i < matches.size(); ++i) {
      const FoundRange files = matches[i].files;
      for (std::size_t j = i == stopArgument ? stopFile : 0; j < files.size(); ++j) {
        const FoundFile file = files[j];
        if (!file.unreadable) output->notRead(file.path);
      }
    }
  }
}

// Finishes the exports, the last opened first, with their lines on err; the
// first failure that has a message decides the run.
RunResult finishExports(ExportSet& exports, bool quiet, OutputSink& err) {
  std::string failure;
  bool checkFailed = false;
  const auto& all = exports.exports();
  for (auto output = all.rbegin(); output != all.rend(); ++output) {
    const ExportEnd end = (*output)->finish();
    err.raw(end.notes);
    if (!quiet) err.raw(end.summary);
    err.flush();
    if (!end.whole && failure.empty()) failure = end.failure;
    checkFailed = checkFailed || end.checkFailed;
  }
  if (!failure.empty()) {
    err.raw(failure);
    err.flush();
    return RUN_WRITE_ERROR;
  }
  return checkFailed ? RUN_CHECK_FAILED : RUN_OK;
}

}  // namespace

void reportFileStatus(OutputSink& out, OutputSink& err, int status, std::string_view name) {
  if (status == STATUS_OK) return;
  // What the report wrote so far goes out first, so that a terminal shows the
  // status line after the report of the files before it.
  out.flush();
  // The name is padded to the width of a DOS file name.
  constexpr std::size_t kNameWidth = 12;
  err.raw(err.margin());
  err.raw(name);
  if (name.size() < kNameWidth) err.blanks(kNameWidth - name.size());
  err.raw(" - ");
  err.raw(fileStatusMessage(status));
  err.raw('\n');
  err.flush();
}

const char* runResultMessage(RunResult result) {
  switch (result) {
    case RUN_OUTPUT_ERROR: return "\nError: Specified output file cannot be created.\n";
    case RUN_OUTPUT_IS_INPUT: return "\nError: Output file is one of the input files.\n";
    case RUN_EXPORT_CONFLICT:
      return "\nError: /JSON and /DB both write the output; choose one of them.\n";
    case RUN_STDOUT_CONFLICT:
      return "\nError: --mbox=- and the output both write to standard output; give the output "
             "a file with /O:.\n";
    case RUN_NO_MEMORY: return "\nError: Not enough main memory available.\n";
    case RUN_NO_FILENAME:
    case RUN_CHECK_NO_FILENAME: return "\nError: No filename given.\n";
    case RUN_ARCHIVE_ERROR: return "\nError: The archive folder cannot be created or read.\n";
    case RUN_ARCHIVE_FOREIGN:
      return "\nError: The archive folder holds files that fileclerk did not write;"
             " use --force to write there anyway.\n";
    case RUN_ARCHIVE_CLAIMED:
      return "\nError: The archive folder holds files that fileclerk did not write under names"
             " that it would replace or remove; they stay as they are.\n";
    default: return nullptr;
  }
}

FileStatus reportFile(OutputSink& out, FileType type, const std::string& path,
                      WorkBuffers& buffers, const ReportSettings& settings) {
  switch (type) {
    case FILE_EMAIL: return viewEmailFile(out, path, buffers.text, settings);
    case FILE_FORUM_MESSAGE: return viewForumMessageFile(out, path, buffers.text, settings);
    case FILE_FORUM_THREAD: return viewThreadFile(out, path, buffers.text, settings);
    case FILE_DISPLAY_ARTICLE: return viewArticleFile(out, path, buffers.text, settings);
    case FILE_NEWS_STORY: return viewStoryFile(out, path, buffers.text, settings);
    case FILE_NOT_CABINET:
    case FILE_CANNOT_OPEN: break;
  }
  return statusOfUnknown(type, path);
}

FileStatus recordFile(FileType type, const std::string& path, WorkBuffers& buffers,
                      bool translate, RecordSink& sink) {
  // The findings exist only for the sinks that use them: without, no view
  // notes a thing.
  Findings findings;
  Findings* noted = sink.collectsFindings() ? &findings : nullptr;
  const FileRecord file{path, type, noted};
  if (const std::optional<FileStatus> known = sink.unchangedStatus(file)) return *known;
  return readRecords(type, path, buffers, translate, sink, noted);
}

namespace {

FileStatus readRecords(FileType type, const std::string& path, WorkBuffers& buffers,
                       bool translate, RecordSink& sink, Findings* noted) {
  const FileRecord file{path, type, noted};
  const RecordSettings settings{translate, sink.textDemand(), noted};
  sink.beginFile(file);
  FileStatus status = statusOfUnknown(type, path);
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

}  // namespace

RunResult processFiles(const RunSettings& settings, WorkBuffers& buffers, OutputSink& out,
                       OutputSink& err) {
  // The status lines are laid out like the report, and show control
  // characters in the style of the run's output.
  out.setLayout(settings.layout);
  err.setLayout(settings.layout);
  if (settings.exportConflict) return RUN_EXPORT_CONFLICT;
  if (settings.stdoutConflict) return RUN_STDOUT_CONFLICT;
  if (settings.files.empty())
    return settings.check != CheckOutput::None ? RUN_CHECK_NO_FILENAME : RUN_NO_FILENAME;

  // The files are found before any output is opened, so that an output that
  // is one of them is refused before it is truncated.
  FoundFiles matches = findFiles(settings.files, settings.recursive);
  ErrorNotices notices(out, err);
  RunOutput output{out};
  ExportSet exports(buildExports(settings, matches, output, notices));
  if (const RunResult refused = openExports(exports, matches); refused != RUN_OK) return refused;
  readFiles(settings, matches, exports, buffers, out, err);
  return finishExports(exports, settings.quiet, err);
}

int runProgram(const std::vector<std::string>& args) {
  OutputSink out;
  OutputSink err;
  out.toFd(platform::kStandardOutput);
  err.toFd(platform::kStandardError);
  CommandLine cl = parseCommandLine(args);
  switch (cl.action) {
    case CommandAction::Usage:
    case CommandAction::Help:
      out.raw(usageText());
      out.flush();
      return cl.action == CommandAction::Usage ? RUN_USAGE : RUN_OK;
    case CommandAction::Version:
      out.raw("fileclerk " FILECLERK_VERSION "\n");
      out.flush();
      return RUN_OK;
    case CommandAction::ListOptions:
      out.raw(optionListText());
      out.flush();
      return RUN_OK;
    case CommandAction::BadOption:
      err.raw(commandLineErrorMessage(cl));
      err.flush();
      return RUN_BAD_OPTION;
    case CommandAction::Run: break;
  }

  WorkBuffers buffers;
  RunResult result = allocWorkBuffers(buffers);
  platform::catchStopSignals();
  if (result == RUN_OK) result = processFiles(resolveSettings(std::move(cl)), buffers, out, err);
  if (const char* message = runResultMessage(result)) {
    err.raw(message);
    err.flush();
  }
  freeWorkBuffers(buffers);
  releaseThreadStreams();
  out.flush();
  platform::endByStopSignal();
  return exitStatus(result);
}

}  // namespace fileclerk
