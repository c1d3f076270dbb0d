// Byte layout of news story and display article files, and their samples.
#include "writer/story_writer.h"

namespace fileclerk::writer {

// Builds whole news story and display article files in memory: the common header, for a story its
// own header and a body length, and then the text. Sizes that the caller leaves unset are taken
// from the text, and given ones are stored unchecked, apart from the top bit of an article's size.
// The story header has no computed length in front; its first word is stored as given. The two
// samples fill these structs and save the results.
void writeStoryHeader(ByteWriter& out, const NewsStoryHeaderFields& layout) {
  out.le16(layout.prefixWord)
      .le32(layout.storyNumber)
      .stamp(layout.creationDate)
      .pstring(layout.wireId)
      .pstring(layout.title)
      .le32(layout.storySize.value_or(0));
}

std::string storyFile(const NewsStoryFileFields& layout) {
  const auto textLength = static_cast<std::uint32_t>(layout.text.size());
  NewsStoryHeaderFields story = layout.story;
  if (!story.storySize) story.storySize = textLength;
  ByteWriter out;
  writeCommonHeader(out, layout.common);
  writeStoryHeader(out, story);
  // The text length is stored twice, in the story header and here directly before the text, and
  // each can be overridden alone. The default text gives 13 in both places.
  out.le32(layout.bodyLength.value_or(textLength)).bytes(layout.text);
  return out.str();
}

std::string articleFile(const ArticleFileFields& layout) {
  CommonHeaderFields common = layout.common;
  // The size and the unread mark share one 32-bit field, so the size is masked to 31 bits first
  // and cannot set the mark by itself. The default text of 15 bytes gives 0x0000000F, and with
  // notRead 0x8000000F.
  common.presentationSize =
      (layout.presentationSize.value_or(static_cast<std::uint32_t>(layout.text.size())) & 0x7FFFFFFFu) |
      (layout.notRead ? 0x80000000u : 0u);
  ByteWriter out;
  writeCommonHeader(out, common);
  out.bytes(layout.text);
  return out.str();
}

bool writeStoryExample(const std::string& dir) {
  NewsStoryFileFields layout;
  layout.common.subject = "Harbour news";
  layout.common.creatorName = "News Desk";
  layout.common.creatorAddress = "NEWS";
  layout.common.serviceName = "Online Service";
  layout.common.creationDate = makeStamp(1995, 6, 21, 7, 30, 0);
  layout.common.receiptDate = makeStamp(1995, 6, 21, 8, 5, 12);
  layout.story.storyNumber = 90417;
  layout.story.creationDate = makeStamp(1995, 6, 20, 18, 42, 5);
  layout.story.wireId = "Coastal Wire Service";
  layout.story.title = "Caf\xE9 owners rebuild the old harbour pier";
  // "\xE9" is e-acute in the Windows character set. The lines of each
  // paragraph are joined and wrapped to the line length.
  layout.text =
      "PORT ELLEN (CWS) - The owners of the Caf\xE9 du Port have raised\r\n"
      "enough money to rebuild the wooden pier that the winter storms\r\n"
      "broke in two, and the work begins on Monday.\r\n"
      "\r\n"
      "\"We could not wait for the council any longer,\" said the owner,\r\n"
      "Ren\xE9 Martin. The new pier will be open to the public again by\r\n"
      "the end of August.\r\n";
  // storyFile does not derive this field, so it is set here, once the text is final.
  layout.common.presentationSize = static_cast<std::uint32_t>(layout.text.size());
  return saveFile(dir + "/NEWS.STY", storyFile(layout));
}

bool writeArticleExample(const std::string& dir) {
  ArticleFileFields layout;
  layout.common.subject = "Welcome to the Sailing Forum";
  layout.common.creatorName = "Forum Staff";
  layout.common.creatorAddress = "76000,100";
  layout.common.serviceName = "Online Service";
  layout.common.creationDate = makeStamp(1995, 5, 2, 10, 0, 0);
  layout.common.receiptDate = makeStamp(1995, 6, 12, 9, 1, 58);
  layout.notRead = true;
  layout.text =
      "Welcome aboard! This forum is the place for everyone who sails,\r\n"
      "builds or restores boats, from dinghies to ocean cruisers.\r\n"
      "\r\n"
      "Please read the section descriptions before you post, and keep\r\n"
      "messages on topic. Our sysop, Ren\xE9, answers questions in the\r\n"
      "General section.\r\n";
  // No presentation size is set above, because articleFile works it out: 271 bytes of text with
  // notRead give 0x8000010F.
  return saveFile(dir + "/ARTICLE.ART", articleFile(layout));
}

}  // namespace fileclerk::writer
