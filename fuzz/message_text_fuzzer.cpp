// Fuzz target for the message text processing: the report and export forms
// of a text, the CSV body, and printMessageBody over an arbitrary text, with
// the form, the character set, the line length, the margin and the line
// joining taken from the first five bytes.
#include <string>
#include <string_view>

#include "cabinet/types.h"
#include "export/csv_sink.h"
#include "fuzz_target.h"
#include "report/message_text.h"
#include "report/output.h"

using namespace fileclerk;

namespace {

constexpr std::size_t kSettingsBytes = 5;

// A wrapped text holds no line of more than the usable width, except where a
// tab (measured, not expanded) stands in it.
void checkWrapped(const WorkBuffer& text, std::size_t width) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == WorkBuffer::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (line.find('\t') == std::string_view::npos && line.size() > width) __builtin_trap();
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kSettingsBytes || size > FUZZ_MAX_INPUT) return 0;
  const bool csv = (data[0] & 1) != 0;
  const bool wrap = (data[0] & 2) != 0;
  const int lineLength = 65 + data[2] % 191;
  const int margin = data[3] % 21;
  const bool joinLines = (data[4] & 1) != 0;

  // A text as the readers deliver it: no NUL in it, at most MAX_BODY_LENGTH bytes.
  std::string_view rest(reinterpret_cast<const char*>(data) + kSettingsBytes,
                        size - kSettingsBytes);
  rest = rest.substr(0, rest.find('\0'));
  if (rest.size() > MAX_BODY_LENGTH) rest = rest.substr(0, MAX_BODY_LENGTH);

  OutputLayout layout;
  layout.margin = margin;
  layout.lineLength = lineLength;
  layout.encoding = static_cast<TextEncoding>(data[1] % 3);
  layout.glyphs = static_cast<GlyphStyle>(data[1] / 3 % 3);
  static std::string out;
  out.clear();
  OutputSink sink;
  sink.toMemory(&out);
  sink.setLayout(layout);
  WorkBuffer text(rest);
  if (csv) {
    prepareExportText(text, joinLines);
    std::string body;
    prepareCsvBody(text, body);
    text.swap(body);
  } else {
    prepareReportText(text, joinLines, wrap ? reportTextWidth(sink) : 0);
  }
  // Quote doubling and tab expansion grow a text at most eightfold, inserted
  // line ends at most double it.
  if (text.size() > 8 * rest.size() + 1) __builtin_trap();
  if (wrap && !csv) checkWrapped(text, reportTextWidth(sink));

  WorkBuffer printed(rest);
  printMessageBody(sink, printed, joinLines, wrap);
  if (!csv && printed != text) __builtin_trap();
  // The rule (three bytes a column in UTF-8), and per byte of the prepared text
  // at most three bytes and a margin with a line end.
  const std::size_t bound = 2 * 3 * 256 + 64 + text.size() * (3 + 21);
  if (out.size() > bound) __builtin_trap();
  return 0;
}
