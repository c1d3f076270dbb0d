// Preparing a message text for output: the clean-up of line ends and end
// marks, the "@" control sequences, the joining of a paragraph's lines, and
// then either the preparation for a quoted export field or the word wrap.
#pragma once

#include "cabinet/types.h"

namespace fileclerk {

/// Prepares text in place. Only OPT_DB and OPT_WRAP of options matter. With
/// joinLines the line ends within a paragraph become blanks.
void prepareMessageText(WorkBuffer& text, OptionFlags options, bool joinLines);

/// Prepares text and writes it to g_out under a single rule: a line end, the
/// margin and the rule, a blank line, the text with the margin before each
/// line, and a closing line end.
void printMessageBody(WorkBuffer& text, OptionFlags options, bool joinLines);

}  // namespace fileclerk
