// News story and display article files for the writer: the story header, the
// story body and whole files, with named fields and defaults that give a
// valid file. A display article is the common header and its text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "writer/cabinet_writer.h"

namespace fileclerk::writer {

/// The story header that follows the common header.
struct NewsStoryHeaderFields {
  std::uint16_t prefixWord = 0;
  std::uint32_t storyNumber = 4711;
  DateStamp creationDate = makeStamp(1995, 2, 14, 6, 45, 30);
  std::string wireId = "Wire";
  std::string title = "Title";
  /// The stored story size; the length of the text when not given.
  std::optional<std::uint32_t> storySize;
};

/// A whole news story file. The common header's type is a news story.
struct NewsStoryFileFields {
  CommonHeaderFields common = storyCommonHeader();
  NewsStoryHeaderFields story;
  /// The stored body length; the length of the text when not given.
  std::optional<std::uint32_t> bodyLength;
  std::string text = "Story text.\r\n";

  static CommonHeaderFields storyCommonHeader() {
    CommonHeaderFields layout;
    layout.fileType = FILE_NEWS_STORY;
    return layout;
  }
};

/// A whole display article file: the common header, then the text. The
/// common header's type is a display article; its presentation size is
/// written from presentationSize (the length of the text when not given)
/// and notRead, whatever common.presentationSize holds.
struct ArticleFileFields {
  CommonHeaderFields common = articleCommonHeader();
  std::optional<std::uint32_t> presentationSize;  ///< bits 0 to 30
  bool notRead = false;                           ///< bit 31
  std::string text = "Article text.\r\n";

  static CommonHeaderFields articleCommonHeader() {
    CommonHeaderFields layout;
    layout.fileType = FILE_DISPLAY_ARTICLE;
    return layout;
  }
};

/// The story header; a missing storySize is written as 0.
void writeStoryHeader(ByteWriter& out, const NewsStoryHeaderFields& layout);
/// The bytes of a whole news story file.
std::string storyFile(const NewsStoryFileFields& layout);
/// The bytes of a whole display article file.
std::string articleFile(const ArticleFileFields& layout);

/// The sample story and article of examples/, written as NEWS.STY and
/// ARTICLE.ART into dir; false when one cannot be written.
bool writeStoryExample(const std::string& dir);
bool writeArticleExample(const std::string& dir);

}  // namespace fileclerk::writer
