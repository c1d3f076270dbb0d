// Preparing a message text for output: the clean-up of line ends and end
// marks, the "@" control sequences and the joining of a paragraph's lines,
// then for a report the word wrap.
#pragma once

#include <cstddef>

#include "cabinet/types.h"

namespace fileclerk {

class OutputSink;

/// The export form of a text, in place: cleaned up, the "@" sequences carried
/// out and, with joinLines, the line ends within a paragraph made blanks;
/// neither wrapped nor quoted. The text ends at its first NUL.
void prepareExportText(WorkBuffer& text, bool joinLines);

/// The report form of a text, in place: the export form broken into lines
/// of at most wrapWidth columns; 0 leaves the lines as they are.
void prepareReportText(WorkBuffer& text, bool joinLines, std::size_t wrapWidth);

/// The width that a report's text in out is wrapped to: one column less
/// than its line length.
std::size_t reportTextWidth(const OutputSink& out);

/// Prepares text for a report (wrapped to reportTextWidth(out) when wrap is
/// set) and writes it to out under a single rule: a line end, the margin
/// and the rule, a blank line, the text with the margin before each line, and
/// a closing line end.
void printMessageBody(OutputSink& out, WorkBuffer& text, bool joinLines, bool wrap);

}  // namespace fileclerk
