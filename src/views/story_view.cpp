// The view of news story files: the report with a short or a full header
// block and the story text, or the story's one message record.
#include "views/story_view.h"

#include <optional>
#include <string_view>

#include "cabinet/common.h"
#include "cabinet/story.h"
#include "report/message_record.h"
#include "report/output.h"
#include "report/report_lines.h"
#include "views/view_frame.h"

namespace fileclerk {

namespace {

// Source, subject and date are the story's own; only the creator comes from
// the common header.
void printShortHeader(OutputSink& out, const CommonHeader& common, const NewsStoryHeader& story) {
  out.raw('\n');
  printLabelledLine(out, "News source: ", story.wireId.view());
  printLabelledLine(out, "Creator    : ", common.creatorName.view());
  printLabelledLine(out, "Subject    : ", story.title.view());
  printDateLine(out, "Created    : ", story.creationDate, "\n");
}

void printFullHeader(OutputSink& out, const CommonHeader& common, const NewsStoryHeader& story) {
  printCommonHeaderBlock(out, common, "CommonHeader info:");
  out.raw('\n');
  out.raw(out.margin());
  out.raw("NewsStoryHeader info:\n");
  out.raw(out.margin());
  out.format("Story Number       = %lu\n", static_cast<unsigned long>(story.storyNumber));
  printDateLine(out, "Creation Date      = ", story.creationDate, "\n");
  printLabelledLine(out, "Wire ID            = ", story.wireId.view());
  printLabelledLine(out, "Title              = ", story.title.view());
  out.raw(out.margin());
  out.format("Story Size         = %lu\n", static_cast<unsigned long>(story.storySize));
}

// The header blocks both read, and the stream left at the text.
bool readStoryHeaders(InputStream& in, bool translate, CommonHeader& common,
                      NewsStoryHeader& story, Findings* findings = nullptr) {
  if (!readNoting(findings, in, "common header",
                  [&] { return readCommonHeader(common, in, translate, findings); }))
    return false;
  if (findings != nullptr) findings->at(1);
  return readNoting(findings, in, "story header",
                    [&] { return readStoryHeader(story, in, translate, findings); });
}

}  // namespace

FileStatus viewStoryFile(OutputSink& out, const std::string& path, WorkBuffer& buffer,
                         const ReportSettings& settings) {
  InputStream in;
  if (!in.open(path)) return STATUS_OPEN_ERROR;
  CommonHeader common;
  NewsStoryHeader story;
  if (!readStoryHeaders(in, settings.translate, common, story)) return STATUS_HEADER_ERROR;
  return printSingleMessageReport(
      out, path, "News story file", settings, in, buffer,
      [&] { printShortHeader(out, common, story); }, [&] { printFullHeader(out, common, story); },
      [&] { return loadStoryBody(buffer, story.storySize, in, settings.translate); });
}

FileStatus readStoryRecords(const std::string& path, WorkBuffer& buffer,
                            const RecordSettings& settings, RecordSink& sink) {
  InputStream in;
  if (!in.open(path)) return STATUS_OPEN_ERROR;
  CommonHeader common;
  NewsStoryHeader story;
  Findings* findings = settings.findings;
  if (!readStoryHeaders(in, settings.translate, common, story, findings))
    return STATUS_HEADER_ERROR;
  // Subject and date are the story's own; only the creator comes from the
  // common header.
  MessageRecord record;
  record.kind = FILE_NEWS_STORY;
  record.subject = story.title.view();
  record.fromName = common.creatorName.view();
  record.creatorName = common.creatorName.view();
  record.creatorAddress = common.creatorAddress.view();
  record.created = story.creationDate;
  return handOnSingleMessage(record, settings, in, buffer, sink, [&] {
    return loadStoryBody(buffer, story.storySize, in, settings.translate, findings);
  });
}

}  // namespace fileclerk
