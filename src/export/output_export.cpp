// The run's output as an export.
#include "export/output_export.h"

#include <cerrno>
#include <cstring>

#include "platform/platform.h"
#include "report/output.h"

namespace fileclerk {

OutputExport::~OutputExport() {
  // A run that stopped before finishing leaves the file closed, not attached.
  if (file_.fd >= 0) {
    output_.sink.toMemory(nullptr);
    platform::closeFile(file_.fd);
  }
}

Refusal OutputExport::open() {
  if (!path_) return Refusal::None;
  if (!openOutputFile(*path_, append_, file_)) return Refusal::CannotCreate;
  output_.sink.toFd(file_.fd);
  output_.name = *path_;
  output_.holdsData = file_.holdsData();
  return Refusal::None;
}

namespace {

// The records of a file as the output export takes them: not at all.
class NoRecords final : public RecordSink {
 public:
  TextDemand textDemand() const override { return TextDemand::None; }
  void beginFile(const FileRecord&) override {}
  bool addMessage(const MessageRecord&) override { return true; }
  void endFile(const FileRecord&, FileStatus) override {}
};

}  // namespace

std::unique_ptr<RecordSink> OutputExport::fileRenderer(RunOutput& into) const {
  (void)into;
  return std::make_unique<NoRecords>();
}

bool OutputExport::lost() const { return output_.sink.failed(); }

int OutputExport::streamFd() const { return file_.fd >= 0 ? file_.fd : platform::kStandardOutput; }

ExportEnd OutputExport::finish() {
  ExportEnd end;
  bool ok = output_.sink.flush();
  int error = output_.sink.failure();
  // The reader of the output went away: the run stops without a word.
  const bool readerGone = output_.sink.brokenPipe();
  if (file_.fd >= 0) {
    output_.sink.toMemory(nullptr);
    if (!closeOutputFile(*path_, file_, !ok || keepEmpty_) && ok) {
      ok = false;
      error = errno;
    }
  }
  if (ok) return end;
  end.whole = false;
  if (!readerGone)
    end.failure = writeErrorMessage(output_.name, std::strerror(error != 0 ? error : EIO));
  return end;
}

}  // namespace fileclerk
