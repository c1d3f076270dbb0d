// Fuzz target for the findings: the bytes are written as a file, and its
// records are read with and without findings, for every demand of texts; the
// records handed on and the status must be the same either way, since noting
// only looks. Then the file's check line (verbose) must stay within a bound.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cabinet/common.h"
#include "driver/driver.h"
#include "driver/work_buffers.h"
#include "export/check_sink.h"
#include "fuzz_target.h"
#include "report/output.h"

using namespace fileclerk;

namespace {

// What a file gave, as one string: every record's fields and texts, and the
// status.
class Probe final : public RecordSink {
 public:
  Probe(TextDemand demand, bool collect) : demand_(demand), collect_(collect) {}
  TextDemand textDemand() const override { return demand_; }
  bool collectsFindings() const override { return collect_; }
  void beginFile(const FileRecord&) override { seen.clear(); }
  bool addMessage(const MessageRecord& m) override {
    seen += std::to_string(m.position) + '|' + std::to_string(m.messageId.value_or(0)) + '|';
    seen.append(m.subject).append("|").append(m.fromName).append("|");
    seen += std::to_string(m.recipients.size()) + '|' + std::to_string(m.items.size());
    for (std::string_view text : m.texts) seen.append("|").append(text);
    seen += '\n';
    return true;
  }
  void endFile(const FileRecord& file, FileStatus status) override {
    seen += "status " + std::to_string(status) + '\n';
    if (collect_ != (file.findings != nullptr)) __builtin_trap();
  }
  std::string seen;

 private:
  TextDemand demand_;
  bool collect_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > FUZZ_MAX_INPUT) return 0;
  static FuzzFile file;
  static WorkBuffers buffers = [] {
    WorkBuffers b;
    if (allocWorkBuffers(b) != RUN_OK) std::abort();
    return b;
  }();
  static std::string out;
  file.write(data, size);
  const auto type = detectFileType(file.path());
  for (TextDemand demand : {TextDemand::All, TextDemand::First, TextDemand::None}) {
    Probe plain(demand, false);
    Probe noting(demand, true);
    recordFile(type, file.path(), buffers, false, plain);
    recordFile(type, file.path(), buffers, false, noting);
    if (plain.seen != noting.seen) {
      std::fprintf(stderr, "records differ with findings (demand %d):\n%s---\n%s",
                   static_cast<int>(demand), plain.seen.c_str(), noting.seen.c_str());
      std::abort();
    }
  }
  out.clear();
  OutputSink sink;
  sink.toMemory(&out);
  RunOutput output{sink};
  CheckSink check(output, true);
  recordFile(type, file.path(), buffers, false, check);
  // One line, and at most the kept findings of each severity and a count.
  if (out.empty() || out.size() > 2 * Findings::kKeep * 400 + 1024) {
    std::fprintf(stderr, "check output of %zu bytes\n", out.size());
    std::abort();
  }
  file.remove();
  return 0;
}
