// The pieces of an Internet message as the mbox export writes them: bare
// addresses, display names and unstructured header fields with their
// encoded words, dates, and the body in 8bit or quoted-printable form. All
// escaping for mail headers lives here. Inputs are UTF-8 unless a function
// says otherwise; every output line ends with a single LF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "cabinet/types.h"

namespace fileclerk {

/// The domain of the addresses made for the service's own addresses.
inline constexpr std::string_view kUserDomain = "users.fileclerk.invalid";
/// The address written for a party that has no address at all.
inline constexpr std::string_view kNoAddress = "unknown@nowhere.fileclerk.invalid";

/// Whether text is an bare address of the form local@domain that every mail
/// reader takes: a dot-atom local part and a domain of dot-separated labels
/// of letters, digits and inner hyphens.
bool isInternetAddress(std::string_view text);

/// The bare address for an address of the file (cabinet bytes):
/// - a valid Internet address (also behind an "INTERNET:" prefix) as it is;
/// - no address at all: kNoAddress;
/// - anything else, as the service's numbers "70000,123" or a member name:
///   a local part under kUserDomain, in which a comma or a dot becomes a dot
///   where it stands between two other characters, letters, digits and the
///   other characters of an atom stay, and every other byte (blank, "=",
///   "@", a dot or comma at the start, at the end or after another one, and
///   bytes from 0x80 up) becomes "=" and its two upper-case hex digits:
///   "70000,123" -> "70000.123@users.fileclerk.invalid".
std::string mailAddress(std::string_view address);

/// Header text on one line: every control character (C0, DEL, C1) and the
/// line and paragraph separators U+2028 and U+2029 become a blank, so that
/// no reader decodes a line break or a control code out of a header.
std::string oneLineText(std::string_view utf8);

/// "Name <bare address>", or the bare address alone for an empty name. The name
/// (UTF-8, made one line by oneLineText) is written as atoms where it is plain words, as a quoted string
/// where it is other printable ASCII, else as encoded words; folding places
/// line breaks only between encoded words.
void appendMailbox(std::string& out, std::string_view utf8Name, std::string_view address);

/// One header field "Name: value\n" with an unstructured value (UTF-8, made
/// one line by oneLineText): as
/// it is where it is printable ASCII that a reader gives back unchanged,
/// else as encoded words, folded onto continuation lines.
void appendUnstructuredField(std::string& out, std::string_view name, std::string_view utf8Value);

/// The date of a valid stamp in the form of a Date field, with the zone
/// -0000 (the files keep no zone): "Thu, 13 Feb 1997 14:05:09 -0000".
std::string mailDate(const DateStamp& stamp);

/// A valid stamp in the form of the "From " line: "Thu Feb 13 14:05:09 1997".
std::string asctimeDate(const DateStamp& stamp);

/// The stored fields of a stamp as numbers, for one that is no valid date:
/// "1997-13-40 25:00:00".
std::string rawStampText(const DateStamp& stamp);

/// Whether a body line (without its LF) passes the 998 bytes that a line of
/// a message may have.
bool needsQuotedPrintable(std::string_view body);

/// The body (UTF-8 lines, each ending in LF) in quoted-printable form, with
/// soft line breaks so that no line passes 76 characters. No line of it
/// starts with ">" or "F" (they are written encoded there), so it needs no
/// mboxrd quotes.
void appendQuotedPrintable(std::string& out, std::string_view body);

/// The most characters that the quoted-printable form of size bytes takes:
/// three a byte, and a soft break of two for every 73 characters or more.
constexpr std::size_t quotedPrintableBound(std::size_t size) { return size * 3 + size / 12 + 16; }

/// The quoted-printable form of body written to out, which has room for
/// quotedPrintableBound(body.size()) characters; returns the characters
/// written.
std::size_t encodeQuotedPrintable(std::string_view body, char* out);

/// The body (UTF-8 lines, each ending in LF) in the flowed form (format=flowed,
/// DelSp=no): a line longer than 78 bytes is broken after a blank, the
/// blank ending the piece (a soft break); every line that starts with a
/// blank, ">" or "From " gets a blank in front (space-stuffing); the blanks
/// at the end of a line are dropped, since a reader would take them for a
/// soft break. False, and out as it was, where a line would still pass 998
/// bytes (a word of its own that long).
bool appendFlowed(std::string& out, std::string_view body);

/// The body lines appended in mboxrd form: every line that starts with any
/// number of ">" and then "From " gets one more ">" in front.
void appendMboxrdLines(std::string& out, std::string_view body);

}  // namespace fileclerk
