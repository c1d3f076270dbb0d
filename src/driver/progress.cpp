// The progress line.
#include "driver/progress.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

#include "driver/file_search.h"
#include "platform/platform.h"
#include "report/output.h"

namespace fileclerk {

namespace {

// Keeps one status line on standard error, rewritten in place while files are handled. begin()
// notes the current file and, when enough time has passed, has draw() build the text with
// progressText() and write it straight to the descriptor, past the sink. done() adds the size that
// the begin() before it stored, so the two are called in pairs. clear() wipes the line, and shown_
// tells it whether there is one. Times are nanoseconds of a steady clock.
constexpr std::int64_t kMillisecond = 1'000'000;
constexpr std::int64_t kShowAfter = 1000 * kMillisecond;
constexpr std::int64_t kRedrawEvery = 100 * kMillisecond;

// A steady clock does not jump when the system time is set, so the differences taken from it never
// turn negative.
std::int64_t nowNanoseconds() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// Divides by 1024 until the value is below it or the units run out: 1536 gives "1.5 KiB", and
// sizes beyond the last unit stay in TiB.
std::string byteCount(std::uint64_t bytes) {
  static constexpr std::array<const char*, 4> kUnits = {"KiB", "MiB", "GiB", "TiB"};
  std::array<char, 32> text{};
  if (bytes < 1024) {
    std::snprintf(text.data(), text.size(), "%llu B", static_cast<unsigned long long>(bytes));
    return text.data();
  }
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  while (value >= 1024 && unit + 1 < kUnits.size()) {
    value /= 1024;
    ++unit;
  }
  std::snprintf(text.data(), text.size(), "%.1f %s", value, kUnits[unit]);
  return text.data();
}

// "0:05", "12:34" or "3:02:10".
std::string duration(double seconds) {
  // Adding a half rounds to the nearest second before the split, so 59.6 becomes 60 and shows as
  // "1:00", never as "0:60".
  const auto total = static_cast<unsigned long long>(seconds + 0.5);
  std::array<char, 48> text{};
  if (total >= 3600) {
    std::snprintf(text.data(), text.size(), "%llu:%02llu:%02llu", total / 3600, total / 60 % 60,
                  total % 60);
  } else {
    std::snprintf(text.data(), text.size(), "%llu:%02llu", total / 60, total % 60);
  }
  return text.data();
}

// Columns of UTF-8 text, one for each character: a byte that does not
// continue a sequence.
std::size_t columns(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// A width of 0 from the platform is replaced by 80 columns.
std::size_t terminalWidth() {
  const std::size_t width = platform::terminalWidth(platform::kStandardError);
  return width > 0 ? width : 80;
}

// One write may take only a part, so the rest is offered again. A result of 0 or less drops what
// remains, and the caller is not told.
void writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::int64_t n = platform::writeSome(platform::kStandardError, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

bool progressWanted(bool quiet, int outputFd) {
  if (quiet || !platform::isTerminal(platform::kStandardError)) return false;
  // With a negative descriptor there is no output to look at, so standard error alone has decided.
  if (outputFd < 0) return true;
  if (platform::isTerminal(outputFd)) return false;
  platform::FileInfo info;
  if (!platform::statDescriptor(outputFd, info)) return false;
  // A pipe leads as a rule to a pager or a filter on the same terminal,
  // whose screen the line would spoil.
  return info.kind != platform::Kind::Pipe;
}

std::string progressText(std::uint64_t filesDone, std::uint64_t filesFound, std::uint64_t bytesDone,
                         std::uint64_t bytesFound, double seconds, std::string_view name,
                         std::size_t width, ControlStyle style) {
  std::array<char, 96> head{};
  std::snprintf(head.data(), head.size(), "%llu of %llu file%s, ",
                static_cast<unsigned long long>(filesDone),
                static_cast<unsigned long long>(filesFound), filesFound == 1 ? "" : "s");
  std::string text = head.data();
  text += byteCount(bytesDone);
  text += " of ";
  text += byteCount(bytesFound);
  text += ", ";
  if (bytesFound > 0) {
    // Whole percents, rounded down: 100% only when every byte is read.
    const double share = static_cast<double>(bytesDone) / static_cast<double>(bytesFound);
    // The cap holds the figure at 100 when the sizes handed to begin() add up to more than the
    // total. 199 of 200 bytes gives 99%.
    std::snprintf(head.data(), head.size(), "%d%%, ",
                  static_cast<int>(std::min(share, 1.0) * 100.0));
    text += head.data();
  }
  // Needing bytesDone above 0 also keeps the rate from being 0, which the time left is divided by.
  // 1200 KiB in 2 seconds is 600.0 KiB/s, and with 6000 KiB to go that leaves "0:10".
  if (seconds >= kRateAfterSeconds && bytesDone > 0) {
    const double rate = static_cast<double>(bytesDone) / seconds;
    text += byteCount(static_cast<std::uint64_t>(rate));
    text += "/s, ";
    if (bytesFound > bytesDone) {
      text += duration(static_cast<double>(bytesFound - bytesDone) / rate);
      text += " left, ";
    }
  }
  std::string visible;
  appendVisible(visible, name, style);
  // The line must never reach the last column: a line that wraps cannot be
  // taken back with a carriage return.
  const std::size_t room = width > 1 ? width - 1 : 0;
  const std::size_t used = columns(text);
  // Everything before the name is ASCII, one byte to a column, so cutting by bytes cannot split a
  // character here.
  if (used >= room) return text.substr(0, room);
  std::size_t take = 0, cols = 0;
  while (take < visible.size()) {
    // Steps over a lead byte and its continuation bytes together, so the name is cut only between
    // characters. With 60 columns used and room for 79, 19 characters of it fit.
    std::size_t next = take + 1;
    while (next < visible.size() && (static_cast<unsigned char>(visible[next]) & 0xC0) == 0x80) ++next;
    if (used + cols + 1 > room) break;
    ++cols;
    take = next;
  }
  text.append(visible, 0, take);
  return text;
}

Progress::Progress(OutputSink& err, bool enabled, std::uint64_t files, std::uint64_t bytes)
    : err_(err),
      enabled_(enabled),
      files_(files),
      bytes_(bytes),
      start_(enabled ? nowNanoseconds() : 0) {
  // The line is redrawn with control sequences, which some consoles take
  // only when asked to.
  if (enabled_) platform::enableControlSequences(platform::kStandardError);
}

void Progress::begin(std::string_view path, std::uint64_t size) {
  if (!enabled_) return;
  current_.assign(fileNamePart(path));
  currentSize_ = size;
  const std::int64_t now = nowNanoseconds();
  // Both limits must have passed: files that begin 1.05, 1.10 and 1.15 seconds into the run draw,
  // skip and draw.
  if (now - start_ < kShowAfter || now - lastDraw_ < kRedrawEvery) return;
  lastDraw_ = now;
  draw();
}

void Progress::done() {
  if (!enabled_) return;
  ++filesDone_;
  bytesDone_ += currentSize_;
  // Zeroed so that the same size cannot be added twice.
  currentSize_ = 0;
}

void Progress::draw() {
  // Status lines written through the sink go out before the line.
  err_.flush();
  std::string line = "\r";
  const double seconds = static_cast<double>(nowNanoseconds() - start_) / 1e9;
  line += progressText(filesDone_, files_, bytesDone_, bytes_, seconds, current_, terminalWidth(),
                       controlStyleFor(err_.encoding()));
  // Erases from the cursor to the end of the line, or the tail of a longer line drawn before would
  // stay visible.
  line += "\x1B[K";
  writeAll(line);
  shown_ = true;
}

void Progress::clear() {
  if (!shown_) return;
  writeAll("\r\x1B[K");
  shown_ = false;
}

}  // namespace fileclerk
