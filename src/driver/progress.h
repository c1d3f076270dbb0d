// The progress line of a long run: on standard error while it is a terminal
// and the output goes elsewhere, redrawn in place, and gone at the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "report/output.h"

namespace fileclerk {

/// Whether a run shows its progress line: not quiet, standard error a
/// terminal, and the output (outputFd; -1 for a database) neither a terminal
/// nor a pipe.
bool progressWanted(bool quiet, int outputFd);

/// "12 of 345 files, 1.2 MiB of 56.7 MiB, 2%, 600.0 KiB/s, 1:34 left, NAME":
/// what the line shows, cut to width columns. The share of the bytes is
/// shown when there are bytes to read; the rate and the time left once the
/// run has lasted kRateAfterSeconds and read something (seconds: how long it
/// has lasted). name is shown in its visible form, in style.
std::string progressText(std::uint64_t filesDone, std::uint64_t filesFound, std::uint64_t bytesDone,
                         std::uint64_t bytesFound, double seconds, std::string_view name,
                         std::size_t width, ControlStyle style);

/// How long a run lasts before its rate means something.
inline constexpr double kRateAfterSeconds = 2.0;

/// The progress of one run. It shows nothing in its first second, and then
/// redraws its line at most ten times a second, when a file begins.
class Progress {
 public:
  /// A run over files of bytes in all; shown only when enabled. err is the
  /// run's standard error: what it holds goes out before the line is drawn,
  /// and names are shown in its style. It outlives the progress.
  Progress(OutputSink& err, bool enabled, std::uint64_t files, std::uint64_t bytes);
  ~Progress() { clear(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  /// The file at path, of size bytes, is handled next.
  void begin(std::string_view path, std::uint64_t size);
  /// The file of the last begin() is done.
  void done();
  /// Takes the line away, before a status line and at the end of the run.
  void clear();

 private:
  void draw();

  OutputSink& err_;
  bool enabled_;
  std::uint64_t files_;
  std::uint64_t bytes_;
  std::uint64_t filesDone_ = 0;
  std::uint64_t bytesDone_ = 0;
  std::uint64_t currentSize_ = 0;
  std::string current_;
  std::int64_t start_;
  std::int64_t lastDraw_ = 0;
  bool shown_ = false;
};

}  // namespace fileclerk
