// Placeholder until the text processing is built.
#include "report/message_text.h"

namespace fileclerk {
void prepareMessageText(WorkBuffer&, OptionFlags, bool) {}
void printMessageBody(WorkBuffer&, OptionFlags, bool) {}
}  // namespace fileclerk
