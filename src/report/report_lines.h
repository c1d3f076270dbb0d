// The four line primitives that every header block of a report is built
// from. Each writes to the output it is given, every line starting with the
// output's margin.
#pragma once

#include <string_view>

#include "cabinet/types.h"

namespace fileclerk {

class OutputSink;

/// Margin, label, the value cut so that label and value take at most
/// out.lineLength() - 1 columns, line end. The label is a literal; the value
/// is cabinet text.
void printLabelledLine(OutputSink& out, std::string_view label, std::string_view value);

/// Margin, the label padded to 11 columns, ": ", the name padded to 26
/// columns, and the address on the same line when it fits, else on a second
/// line indented under the name or starting at the margin.
void printPartyLine(OutputSink& out, std::string_view label, std::string_view name,
                    std::string_view address);

/// Margin, label, the stamp as "05-Mar-1994 , 14:07:09" (or "(undefined)"
/// for a month byte outside 1 to 12), then tail, which carries the line end.
void printDateLine(OutputSink& out, std::string_view label, const DateStamp& stamp,
                   std::string_view tail);

/// Margin and a double rule of out.lineLength() - 1 characters, line end.
void printRule(OutputSink& out);

}  // namespace fileclerk
