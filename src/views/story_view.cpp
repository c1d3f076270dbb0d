// The view of news story files: the report with a short or a full header
// block and the story text, or one export record.
#include "views/story_view.h"

#include <optional>
#include <string_view>

#include "cabinet/common.h"
#include "cabinet/story.h"
#include "report/db_record.h"
#include "report/message_text.h"
#include "report/output.h"
#include "report/report_lines.h"
#include "report/sqlite_export.h"
#include "views/view_frame.h"

namespace fileclerk {

namespace {

// Source, subject and date are the story's own; only the creator comes from
// the common header.
void printShortHeader(const CommonHeader& common, const NewsStoryHeader& story) {
  g_out.raw('\n');
  printLabelledLine("News source: ", story.wireId.view());
  printLabelledLine("Creator    : ", common.creatorName.view());
  printLabelledLine("Subject    : ", story.title.view());
  printDateLine("Created    : ", story.creationDate, "\n");
}

void printFullHeader(const CommonHeader& common, const NewsStoryHeader& story) {
  printCommonHeaderBlock(common, "CommonHeader info:");
  g_out.raw('\n');
  g_out.raw(g_margin);
  g_out.raw("NewsStoryHeader info:\n");
  g_out.raw(g_margin);
  g_out.format("Story Number       = %lu\n", static_cast<unsigned long>(story.storyNumber));
  printDateLine("Creation Date      = ", story.creationDate, "\n");
  printLabelledLine("Wire ID            = ", story.wireId.view());
  printLabelledLine("Title              = ", story.title.view());
  g_out.raw(g_margin);
  g_out.format("Story Size         = %lu\n", static_cast<unsigned long>(story.storySize));
}

void writeStoryRecord(const std::string& path, const CommonHeader& common,
                      const NewsStoryHeader& story, const WorkBuffer& text) {
  DbRecord record;
  record.path = path;
  record.typeName = "News story";
  record.subject = story.title.view();
  record.fromName = common.creatorName.view();
  record.creationDate = story.creationDate;
  record.body = text;
  writeDbRecord(record);
}

void storeStory(const CommonHeader& common, const NewsStoryHeader& story,
                std::optional<std::string_view> text) {
  SqlMessage row;
  row.subject = story.title.view();
  row.fromName = common.creatorName.view();
  row.created = story.creationDate;
  row.body = text;
  g_sqlite.addMessage(row);
}

}  // namespace

int viewStoryFile(const std::string& path, WorkBuffer& buffer, OptionFlags options) {
  InputStream in;
  if (!in.open(path)) return STATUS_OPEN_ERROR;
  const bool translate = readerTranslates(options);
  CommonHeader common;
  NewsStoryHeader story;
  if (!readCommonHeader(common, in, translate) || !readStoryHeader(story, in, translate))
    return STATUS_HEADER_ERROR;

  if ((options & OPT_SQLITE) && !storesTexts(options)) {
    in.close();
    storeStory(common, story, std::nullopt);
    return STATUS_OK;
  }
  if (options & (OPT_DB | OPT_SQLITE)) {
    const FileStatus status = loadStoryBody(buffer, story.storySize, in, translate);
    in.close();
    // A story whose text cannot be read gets no record.
    if (status != STATUS_OK) return status;
    prepareMessageText(buffer, exportTextOptions(options), true);
    if (options & OPT_SQLITE) {
      storeStory(common, story, std::string_view(buffer));
    } else {
      writeStoryRecord(path, common, story, buffer);
    }
    return STATUS_OK;
  }

  printRule(options);
  printFileLines(path, "News story file");
  if (options & OPT_HEADER) {
    if (options & OPT_MAXHEADER)
      printFullHeader(common, story);
    else
      printShortHeader(common, story);
  }
  // Without the text the body is not even read, so a damaged body costs
  // nothing then.
  FileStatus result = STATUS_OK;
  if (options & OPT_MESSAGE) {
    result = loadStoryBody(buffer, story.storySize, in, translate);
    if (result == STATUS_OK) printMessageBody(buffer, options, true);
  }
  in.close();
  g_out.raw('\n');
  printRule(options);
  return result;
}

}  // namespace fileclerk
