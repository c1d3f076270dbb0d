// The message text of an e-mail: the text of each contents item (read from
// the text area, or made up for a file item), printed item by item for the
// report or written as one export record per recipient.
#pragma once

#include <cstdint>
#include <string>

#include "cabinet/common.h"
#include "cabinet/email.h"
#include "cabinet/input_stream.h"
#include "cabinet/types.h"

namespace fileclerk {

/// Fills buffer with the text of one item. A text item reads from the
/// stream's position: everything up to the end of the file (at most
/// MAX_BODY_LENGTH bytes) when it is the only item or has a file name, else
/// its itemSize bytes. A file item gets "GIF file to send: <path name>" and
/// the like, any other item "Unknown item type identifier."; neither reads.
/// Returns 105 when a text item's text cannot be loaded, else 0.
FileStatus loadItemText(const ContentsItem& item, std::uint8_t itemCount, WorkBuffer& buffer,
                        InputStream& in, bool translate);

/// Prints the text of every item of email, in order, each as its own block
/// under a single rule; item type 0 keeps its line ends, every other item's
/// lines are joined. Stops at the first item that cannot be loaded (105).
FileStatus printEmailText(const EmailHeader& email, InputStream& in, WorkBuffer& buffer,
                          OptionFlags options);

/// Writes one export record per recipient (primary, then copy, then blind
/// copy; the first list of each kind before the second), the text of the
/// first item in the first record only. An e-mail without items exports an
/// empty text and reads nothing; one without a first primary recipient gets
/// an empty "To" and "To ID" in its first record. Closes the stream. Returns
/// 105, with no record written, when the first item cannot be loaded.
FileStatus exportEmail(const std::string& path, const CommonHeader& common,
                       const MessageHeader& message, const EmailHeader& email, InputStream& in,
                       WorkBuffer& buffer, OptionFlags options);

/// Writes the e-mail into the database of the run as one message: every
/// recipient of both lists of each kind, every item, and as its body the
/// texts of all items in order (file and unknown items as their one-line
/// texts), each cleaned and joined but not wrapped, separated by a blank line.
/// buffer receives each item's text, body collects them. Returns 105, with no
/// message written, when an item's text cannot be loaded.
FileStatus storeEmail(const CommonHeader& common, const MessageHeader& message,
                      const EmailHeader& email, InputStream& in, WorkBuffer& buffer,
                      WorkBuffer& body, OptionFlags options);

}  // namespace fileclerk
