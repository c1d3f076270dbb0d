// The common header, type detection, message text reading and translation.
#include "cabinet/common.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "cabinet/record_cursor.h"
#include "platform/platform.h"

namespace fileclerk {

// 0x5F (underscore) stands where code page 437 has no matching character.
// Note the crossed pair: 0xB6 becomes 0xE3 and 0xE3 becomes 0xB6.
const std::array<std::uint8_t, 128> ANSI_TO_OEM = {
    // 0x80
    0x5F, 0x5F, 0x5F, 0x9F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F,
    // 0x90
    0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F,
    // 0xA0
    0x5F, 0xAD, 0x9B, 0x9C, 0x5F, 0x9D, 0x5F, 0x15, 0x5F, 0x5F, 0x5F, 0xAE, 0xAA, 0x5F, 0x5F, 0x5F,
    // 0xB0
    0xF8, 0xF1, 0xFD, 0x5F, 0x5F, 0xE6, 0xE3, 0x5F, 0x5F, 0x5F, 0x5F, 0xAF, 0xAC, 0xAB, 0x5F, 0xA8,
    // 0xC0
    0x5F, 0x5F, 0x5F, 0x5F, 0x8E, 0x8F, 0x92, 0x80, 0x5F, 0x90, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F,
    // 0xD0
    0x5F, 0xA5, 0x5F, 0x5F, 0x5F, 0x5F, 0x99, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x9A, 0x5F, 0x5F, 0xE1,
    // 0xE0
    0x85, 0xA0, 0x83, 0xB6, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,
    // 0xF0
    0xEB, 0xA4, 0x95, 0xA2, 0x93, 0x5F, 0x94, 0xF6, 0xED, 0x97, 0xA3, 0x96, 0x81, 0x5F, 0x5F, 0x98,
};

void translateToOem(char* text, std::size_t length) {
  // Most text is ASCII, which stays: eight bytes without a high bit are
  // passed over at once.
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::size_t i = 0;
  while (i < length) {
    if (length - i >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, text + i, sizeof word);  // no alignment needed
      if ((word & kHighBits) == 0) {
        i += 8;
        continue;
      }
    }
    const std::size_t stop = std::min(length, i + 8);
    for (; i < stop; ++i) {
      auto b = static_cast<unsigned char>(text[i]);
      if (b >= 0x80) text[i] = static_cast<char>(ANSI_TO_OEM[b - 0x80u]);
    }
  }
}

FileType detectFileType(const std::string& path) {
  const int fd = openRegularFile(path);
  if (fd < 0) return FILE_CANNOT_OPEN;
  // Only the ten bytes of the head are read, not a buffer's worth: the view
  // reads the file from the start, through this descriptor, kept for it.
  std::array<char, 10> head{};
  std::size_t got = 0;
  while (got < head.size()) {
    const std::int64_t n = platform::readAt(fd, head.data() + got, head.size() - got, got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  holdOpenFile(path, fd);
  if (got < head.size()) return FILE_NOT_CABINET;
  // The comparison is exact: a file that begins with lower-case "vis" is none.
  if (std::memcmp(head.data(), "VIS", 3) != 0) return FILE_NOT_CABINET;
  if (std::memcmp(head.data() + 3, "000", 3) != 0) return FILE_NOT_CABINET;
  return static_cast<FileType>(static_cast<std::uint8_t>(head[9]));
}

FileStatus cannotOpenStatus(const std::string& path) {
  const int fd = openRegularFile(path);
  if (fd >= 0) {
    platform::closeFile(fd);
    return STATUS_NOT_FOUND;
  }
  return errno == ENOENT || errno == ENOTDIR ? STATUS_NOT_FOUND : STATUS_OPEN_ERROR;
}

bool readCommonHeader(CommonHeader& header, InputStream& in, bool translate,
                      Findings* findings) {
  RecordCursor cur(in, translate, findings);
  cur.bytes(header.magic.data(), 3)
      .bytes(header.version.data(), 3)
      .u8(header.extraByte)
      .le16(header.extraWord)
      .u8(header.fileType)
      .stamp(header.creationDate, "creation date")
      .stamp(header.receiptDate, "receipt date")
      .le32(header.presentationSize)
      .pstring(header.subject)
      .pstring(header.creatorName)
      .pstring(header.creatorAddress)
      .pstring(header.serviceName);
  return cur.ok();
}

void cutAtNul(WorkBuffer& buffer) {
  std::size_t nul = buffer.find('\0');
  if (nul != WorkBuffer::npos) buffer.resize(nul);
}

std::size_t readBody(WorkBuffer& buffer, std::uint16_t length, InputStream& in, bool translate,
                     Findings* findings, bool exact) {
  buffer.resize(length);
  const std::uint64_t start = in.position();
  std::size_t got = in.read(buffer.data(), length);
  buffer.resize(got);
  if (findings != nullptr) {
    if (in.error())
      findings->noteReadError();
    else
      noteText(*findings, buffer, start, length, exact);
  }
  cutAtNul(buffer);
  if (translate) translateToOem(buffer);
  if (in.error()) return 0;
  return got;
}

FileStatus loadMessageBody(WorkBuffer& buffer, std::uint32_t length, InputStream& in,
                           bool translate, Findings* findings, bool exact) {
  if (refuseLongText(buffer, length, in, findings)) return STATUS_BODY_ERROR;
  if (readBody(buffer, static_cast<std::uint16_t>(length), in, translate, findings, exact) == 0)
    return STATUS_BODY_ERROR;
  return STATUS_OK;
}

bool refuseLongText(WorkBuffer& buffer, std::uint64_t length, InputStream& in,
                    Findings* findings) {
  if (!textTooLong(length)) return false;
  buffer.clear();
  if (findings == nullptr) return true;
  const std::uint64_t at = in.position();
  const std::uint64_t size = in.size();
  const std::uint64_t left = size > at ? size - at : 0;
  if (left < length) {
    findings->damage(FindingKind::TextRefused, at,
                     "a text size of " + bytesText(length) +
                         " runs past the end of the file (" + bytesText(left) +
                         " left)");
  } else {
    findings->unusual(FindingKind::TextRefused, at,
                      "a text of " + bytesText(length) + " is refused (at most " +
                          std::to_string(MAX_BODY_LENGTH) + " are read)");
  }
  return true;
}

void noteCutHead(Findings& findings, const std::string& path) {
  InputStream in;
  if (!in.open(path)) return;
  std::array<char, 10> head{};
  const std::size_t got = in.read(head.data(), head.size());
  if (in.error() || got >= head.size()) return;
  // The ten bytes of the detection: "VIS", "000", and four more that any
  // file of the kind has.
  constexpr std::string_view kStart = "VIS000";
  if (std::string_view(head.data(), std::min(got, kStart.size())) !=
      kStart.substr(0, std::min(got, kStart.size())))
    return;
  findings.at(0);
  findings.damage(FindingKind::HeaderCut, 0,
                  "the file ends " + bytesText(got) + " into the common header");
}

}  // namespace fileclerk
