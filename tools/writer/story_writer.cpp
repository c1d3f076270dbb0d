// Byte layout of news story and display article files, and their samples.
#include "writer/story_writer.h"

namespace fileclerk::writer {

void writeStoryHeader(ByteWriter& out, const NewsStoryHeaderSpec& spec) {
  out.le16(spec.prefixWord)
      .le32(spec.storyNumber)
      .stamp(spec.creationDate)
      .pstring(spec.wireId)
      .pstring(spec.title)
      .le32(spec.storySize.value_or(0));
}

std::string storyFile(const NewsStoryFileSpec& spec) {
  const auto textLength = static_cast<std::uint32_t>(spec.text.size());
  NewsStoryHeaderSpec story = spec.story;
  if (!story.storySize) story.storySize = textLength;
  ByteWriter out;
  writeCommonHeader(out, spec.common);
  writeStoryHeader(out, story);
  out.le32(spec.bodyLength.value_or(textLength)).bytes(spec.text);
  return out.str();
}

std::string articleFile(const ArticleFileSpec& spec) {
  CommonHeaderSpec common = spec.common;
  common.presentationSize =
      (spec.presentationSize.value_or(static_cast<std::uint32_t>(spec.text.size())) & 0x7FFFFFFFu) |
      (spec.notRead ? 0x80000000u : 0u);
  ByteWriter out;
  writeCommonHeader(out, common);
  out.bytes(spec.text);
  return out.str();
}

bool writeStoryExample(const std::string& dir) {
  NewsStoryFileSpec spec;
  spec.common.subject = "Harbour news";
  spec.common.creatorName = "News Desk";
  spec.common.creatorAddress = "NEWS";
  spec.common.serviceName = "Online Service";
  spec.common.creationDate = makeStamp(1995, 6, 21, 7, 30, 0);
  spec.common.receiptDate = makeStamp(1995, 6, 21, 8, 5, 12);
  spec.story.storyNumber = 90417;
  spec.story.creationDate = makeStamp(1995, 6, 20, 18, 42, 5);
  spec.story.wireId = "Coastal Wire Service";
  spec.story.title = "Caf\xE9 owners rebuild the old harbour pier";
  // "\xE9" is e-acute in the Windows character set. The lines of each
  // paragraph are joined and wrapped to the line length.
  spec.text =
      "PORT ELLEN (CWS) - The owners of the Caf\xE9 du Port have raised\r\n"
      "enough money to rebuild the wooden pier that the winter storms\r\n"
      "broke in two, and the work begins on Monday.\r\n"
      "\r\n"
      "\"We could not wait for the council any longer,\" said the owner,\r\n"
      "Ren\xE9 Martin. The new pier will be open to the public again by\r\n"
      "the end of August.\r\n";
  spec.common.presentationSize = static_cast<std::uint32_t>(spec.text.size());
  return saveFile(dir + "/NEWS.STY", storyFile(spec));
}

bool writeArticleExample(const std::string& dir) {
  ArticleFileSpec spec;
  spec.common.subject = "Welcome to the Sailing Forum";
  spec.common.creatorName = "Forum Staff";
  spec.common.creatorAddress = "76000,100";
  spec.common.serviceName = "Online Service";
  spec.common.creationDate = makeStamp(1995, 5, 2, 10, 0, 0);
  spec.common.receiptDate = makeStamp(1995, 6, 12, 9, 1, 58);
  spec.notRead = true;
  spec.text =
      "Welcome aboard! This forum is the place for everyone who sails,\r\n"
      "builds or restores boats, from dinghies to ocean cruisers.\r\n"
      "\r\n"
      "Please read the section descriptions before you post, and keep\r\n"
      "messages on topic. Our sysop, Ren\xE9, answers questions in the\r\n"
      "General section.\r\n";
  return saveFile(dir + "/ARTICLE.ART", articleFile(spec));
}

}  // namespace fileclerk::writer
