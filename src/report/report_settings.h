// What a report shows, as the views read it. The layout (margin, line
// length), the character set and the style of the drawing characters are
// not here: they are set on the output sink once per run.
#pragma once

namespace fileclerk {

/// Which header block a report shows.
enum class HeaderLevel {
  None,   ///< no header block, the message only
  Short,  ///< the short header
  Full,   ///< the full header dump
};

struct ReportSettings {
  HeaderLevel header = HeaderLevel::Short;
  bool text = true;        ///< show the message text
  bool wrap = true;        ///< wrap the text to the line length
  bool map = false;        ///< the reply tree in place of a thread's messages
  bool translate = false;  ///< the readers translate to code page 437
};

}  // namespace fileclerk
