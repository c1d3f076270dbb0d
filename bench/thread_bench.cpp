// Speed of the forum thread view on large threads: the reply tree of a
// thread of 1,488 messages (the most a map holds) and the export of a thread
// of 20,000 messages. Each must take well under a second.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "cabinet/types.h"
#include "report/output.h"
#include "driver/command_line.h"
#include "driver/driver.h"
#include "driver/settings.h"
#include "export/csv_sink.h"
#include "views/thread_view.h"
#include "writer/thread_writer.h"

namespace {

namespace writer = fileclerk::writer;

// A thread of count messages, each replying to an earlier one chosen by a
// fixed-seed generator (about one in twenty starts a new tree), with texts
// of a few hundred bytes. Every tenth message repeats an earlier id.
std::string bigThread(std::uint32_t count) {
  writer::ThreadFileFields layout;
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  const std::string paragraph =
      "A line of a forum message, long enough to be wrapped and joined,\r\n"
      "with \"quotes\" to double, a tab\there, and a second line.\r\n\r\n";
  for (std::uint32_t i = 1; i <= count; ++i) {
    writer::ThreadMessageFields m;
    m.messageId = (i % 10 == 0) ? 1 + next() % (i - 1) : i;
    m.parentId = (i == 1 || next() % 20 == 0) ? 0 : 1 + next() % (i - 1);
    m.authorName = "Author number " + std::to_string(i % 97);
    m.recipientName = "Recipient " + std::to_string(i % 13);
    m.text = paragraph + paragraph;
    layout.messages.push_back(m);
  }
  return writer::threadFile(layout);
}

class ThreadFile {
 public:
  explicit ThreadFile(std::uint32_t count) {
    std::string templ = "/tmp/fileclerk-bench-XXXXXX";
    int fd = ::mkstemp(templ.data());
    if (fd < 0) std::abort();
    ::close(fd);
    path_ = templ;
    if (!writer::saveFile(path_, bigThread(count))) std::abort();
  }
  ~ThreadFile() { ::unlink(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The thread as a run with the command line cl handles it.
void runView(benchmark::State& state, std::uint32_t count, const fileclerk::CommandLine& cl) {
  ThreadFile file(count);
  std::string out;
  fileclerk::OutputSink sink;
  sink.toMemory(&out);
  const fileclerk::RunSettings settings = fileclerk::resolveSettings(cl);
  sink.setLayout(settings.layout);
  fileclerk::WorkBuffers buffers;
  for (auto _ : state) {
    out.clear();
    int status;
    if (settings.csv) {
      fileclerk::RunOutput output{sink};
      fileclerk::CsvSink csv(output, false);
      status = fileclerk::recordFile(fileclerk::FILE_FORUM_THREAD, file.path(), buffers, false, csv);
    } else {
      status = fileclerk::reportFile(sink, fileclerk::FILE_FORUM_THREAD, file.path(), buffers,
                                     settings.report);
    }
    if (status != 0) state.SkipWithError("the view failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["output_bytes"] = static_cast<double>(out.size());
}

void BM_ThreadMap1488(benchmark::State& state) {
  runView(state, 1488 + 1488 / 9, {.map = true});
}
BENCHMARK(BM_ThreadMap1488)->Unit(benchmark::kMillisecond);

void BM_ThreadExport20000(benchmark::State& state) {
  runView(state, 20000, {.csv = true});
}
BENCHMARK(BM_ThreadExport20000)->Unit(benchmark::kMillisecond);

void BM_ThreadReport20000(benchmark::State& state) {
  runView(state, 20000, {});
}
BENCHMARK(BM_ThreadReport20000)->Unit(benchmark::kMillisecond);

}  // namespace
