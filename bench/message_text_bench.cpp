// Speed of the message text processing on texts of 1 KB and of the largest
// size a file holds, for the kinds of text that edited in place would take
// quadratic time: the figure per byte should not grow with the length.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "cabinet/types.h"
#include "export/csv_sink.h"
#include "report/message_text.h"
#include "report/output.h"

namespace {

using fileclerk::WorkBuffer;

// The forms a text is prepared in.
enum class Form { Wrapped, Csv };

// pattern repeated to length bytes.
WorkBuffer repeated(std::string_view pattern, std::size_t length) {
  WorkBuffer text;
  text.reserve(length);
  while (text.size() < length) text.append(pattern.substr(0, length - text.size()));
  return text;
}

void run(benchmark::State& state, std::string_view pattern, Form form, bool joinLines) {
  const WorkBuffer source = repeated(pattern, static_cast<std::size_t>(state.range(0)));
  WorkBuffer text;
  std::string body;
  for (auto _ : state) {
    // The copy is part of the figure; it is linear as well.
    text = source;
    if (form == Form::Csv) {
      fileclerk::prepareExportText(text, joinLines);
      fileclerk::prepareCsvBody(text, body);
      benchmark::DoNotOptimize(body.data());
    } else {
      fileclerk::prepareReportText(text, joinLines, 79);
    }
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_Prose(benchmark::State& state) {
  run(state,
      "The quick brown fox jumps over the lazy dog, and then it runs off\r\n"
      "into the well-kept garden of the neighbours.\r\n\r\n",
      Form::Wrapped, true);
}

void BM_CrLfPairs(benchmark::State& state) { run(state, "\r\n", Form::Wrapped, true); }

void BM_ExportQuotes(benchmark::State& state) { run(state, "\"", Form::Csv, true); }

void BM_ExportTabs(benchmark::State& state) { run(state, "\t", Form::Csv, true); }

void BM_WrapOneLongLine(benchmark::State& state) {
  run(state, "abcdefghijklmnopqrstuvwxyz", Form::Wrapped, false);
}

void BM_ControlSequences(benchmark::State& state) {
  run(state, "a@bb@lc@b\r\nd@l", Form::Wrapped, true);
}

constexpr std::int64_t kSmall = 1024;
constexpr std::int64_t kLargest = static_cast<std::int64_t>(fileclerk::MAX_BODY_LENGTH);

BENCHMARK(BM_Prose)->Arg(kSmall)->Arg(kLargest);
BENCHMARK(BM_CrLfPairs)->Arg(kSmall)->Arg(kLargest);
BENCHMARK(BM_ExportQuotes)->Arg(kSmall)->Arg(kLargest);
BENCHMARK(BM_ExportTabs)->Arg(kSmall)->Arg(kLargest);
BENCHMARK(BM_WrapOneLongLine)->Arg(kSmall)->Arg(kLargest);
BENCHMARK(BM_ControlSequences)->Arg(kSmall)->Arg(kLargest);

}  // namespace
