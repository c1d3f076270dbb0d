// The check lines of the files of a run.
#include "export/check_sink.h"

#include <string>

#include "report/line_name.h"
#include "report/output.h"

namespace fileclerk {

void CheckSink::writeLine(std::string_view path, std::string_view verdict,
                          std::string_view detail) {
  // A platform string, written as it is but for its control characters:
  // a name can never make a line of its own.
  out_.raw(lineName(path));
  out_.raw(": ");
  out_.raw(verdict);
  if (!detail.empty()) {
    out_.raw(": ");
    out_.raw(lineName(detail));
  }
  out_.raw('\n');
}

void CheckSink::endFile(const FileRecord& file, FileStatus status) {
  const Findings* findings = file.findings;
  const bool damaged = findings != nullptr && findings->damaged();
  if (damaged) {
    writeLine(file.path, "damaged", verbose_ ? std::string() : findings->damageSummary());
  } else if (file.kind == FILE_NOT_CABINET) {
    writeLine(file.path, "not a filing-cabinet file", {});
  } else if (status != STATUS_OK) {
    writeLine(file.path, fileStatusMessage(status), {});
  } else if (findings != nullptr && findings->readFailed()) {
    // The headers were read; a text, or what follows it, could not be.
    writeLine(file.path, fileStatusMessage(STATUS_BODY_ERROR), {});
  } else {
    writeLine(file.path, "ok", {});
  }
  const bool unread = findings != nullptr && findings->readFailed();
  if (damaged || file.kind == FILE_NOT_CABINET || status != STATUS_OK || unread) ++failures_;
  if (!verbose_ || findings == nullptr) return;
  for (const Finding& f : findings->list()) {
    out_.raw("  ");
    out_.raw(severityName(f.severity));
    out_.raw(": ");
    out_.raw(lineName(describeFinding(f)));
    out_.raw('\n');
  }
  if (findings->dropped() > 0)
    out_.format("  and %llu more\n", static_cast<unsigned long long>(findings->dropped()));
}

void CheckSink::unreadable(std::string_view name, FileStatus status) {
  writeLine(name, fileStatusMessage(status), {});
  ++failures_;
}

}  // namespace fileclerk
