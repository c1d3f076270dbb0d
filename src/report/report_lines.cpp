// Placeholder until the report lines are built.
#include "report/report_lines.h"

namespace fileclerk {
void printLabelledLine(std::string_view, std::string_view) {}
void printPartyLine(std::string_view, std::string_view, std::string_view) {}
void printDateLine(std::string_view, const DateStamp&, std::string_view) {}
void printRule(OptionFlags) {}
}  // namespace fileclerk
