// The message text of an e-mail: the text of each contents item (read from
// the text area, or made up for a file item), printed item by item for the
// report or gathered for the message record.
#pragma once

#include <cstdint>
#include <string>

#include "cabinet/common.h"
#include "cabinet/email.h"
#include "cabinet/input_stream.h"
#include "cabinet/types.h"
#include "report/message_record.h"

namespace fileclerk {

class OutputSink;

/// Fills buffer with the text of one item. A text item reads from the
/// stream's position: everything up to the end of the file (at most
/// MAX_BODY_LENGTH bytes) when it is the only item or has a file name, else
/// its itemSize bytes. A file item gets "GIF file to send: <path name>" and
/// the like, any other item "Unknown item type identifier."; neither reads.
/// Returns STATUS_BODY_ERROR when a text item's text cannot be loaded, else
/// STATUS_OK. With findings, notes what the text shows (a NUL in it).
FileStatus loadItemText(const ContentsItem& item, std::uint8_t itemCount, WorkBuffer& buffer,
                        InputStream& in, bool translate, Findings* findings = nullptr);

/// Prints the text of every item of email to out, in order, each as its own
/// block under a single rule; item type 0 keeps its line ends, every other
/// item's lines are joined. Stops at the first item that cannot be loaded
/// (STATUS_BODY_ERROR).
FileStatus printEmailText(OutputSink& out, const EmailHeader& email, InputStream& in,
                          WorkBuffer& buffer, bool translate, bool wrap);

/// Reads the texts that demand asks for (none, the first item's, or every
/// item's) into record.texts in their export form: buffer receives each
/// item's text, texts holds them all one behind the other, and record.texts
/// are views into it. Returns STATUS_BODY_ERROR when an item's text cannot be
/// loaded: the texts of the items before it stay in record.texts. An e-mail without
/// items reads nothing. With findings, every item is read (up to the first
/// that cannot be) and then what follows the last text, whatever demand
/// asks for; the record and the result stay as without.
FileStatus loadEmailTexts(const EmailHeader& email, InputStream& in, TextDemand demand,
                          bool translate, WorkBuffer& buffer, WorkBuffer& texts,
                          MessageRecord& record, Findings* findings = nullptr);

}  // namespace fileclerk
