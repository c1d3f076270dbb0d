// Reading the story header and the story body of a news story file.
#include "cabinet/story.h"

#include "cabinet/common.h"
#include "cabinet/record_cursor.h"

namespace fileclerk {

bool readStoryHeader(NewsStoryHeader& header, InputStream& in, bool translate,
                     Findings* findings) {
  RecordCursor cur(in, translate, findings);
  cur.le16(header.prefixWord)
      .le32(header.storyNumber)
      .stamp(header.creationDate, "story date")
      .pstring(header.wireId)
      .pstring(header.title)
      .le32(header.storySize);
  return cur.ok();
}

FileStatus loadStoryBody(WorkBuffer& buffer, std::uint32_t storySize, InputStream& in,
                         bool translate, Findings* findings) {
  // The text and its terminator must fit in a work buffer; a larger story is
  // refused before anything of it is read.
  if (refuseLongText(buffer, storySize, in, findings)) return STATUS_BODY_ERROR;
  if (readStoryBody(buffer, static_cast<std::uint16_t>(storySize), in, translate, findings) == 0)
    return STATUS_BODY_ERROR;
  return STATUS_OK;
}

std::size_t readStoryBody(WorkBuffer& buffer, std::uint16_t largestLength, InputStream& in,
                          bool translate, Findings* findings) {
  buffer.clear();
  const std::uint64_t start = in.position();
  std::uint32_t bodyLength = 0;
  RecordCursor cur(in, translate);
  if (!cur.le32(bodyLength).ok()) {
    if (findings != nullptr) noteCut(*findings, in, start, "body length");
    return 0;
  }
  // A body longer than the story it belongs to is damage; it is not read, so
  // no more than the story size is ever held.
  if (bodyLength > largestLength) {
    if (findings != nullptr) {
      findings->damage(FindingKind::BodyLength, start,
                       "a body length of " + bytesText(bodyLength) +
                           ", more than the story size " + std::to_string(largestLength));
    }
    return 0;
  }
  if (findings != nullptr && bodyLength < largestLength) {
    findings->unusual(FindingKind::BodyLength, start,
                      "a body length of " + bytesText(bodyLength) +
                          ", less than the story size " + std::to_string(largestLength));
  }
  buffer.resize(bodyLength);
  // A body cut short by the end of the file (or by a read error) keeps what
  // arrived: only the count of delivered bytes matters here.
  const std::size_t count = in.read(buffer.data(), bodyLength);
  buffer.resize(count);
  if (findings != nullptr && in.error()) {
    findings->noteReadError();
  } else if (findings != nullptr) {
    noteText(*findings, buffer, start + 4, bodyLength, true);
    // Nothing belongs behind the text; the stream is not read after it.
    if (count == bodyLength) noteBytesAfter(*findings, in, "the text");
  }
  cutAtNul(buffer);
  if (translate) translateToOem(buffer);
  return count;
}

}  // namespace fileclerk
