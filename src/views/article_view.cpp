// The view of display article files: everything shown about an article
// comes from the common header, and its text follows that header directly.
#include "views/article_view.h"

#include "cabinet/common.h"
#include "report/message_record.h"
#include "report/output.h"
#include "report/report_lines.h"
#include "views/view_frame.h"

namespace fileclerk {

namespace {

void printShortHeader(OutputSink& out, const CommonHeader& common) {
  out.raw('\n');
  printLabelledLine(out, "Service    : ", common.serviceName.view());
  printLabelledLine(out, "Creator    : ", common.creatorName.view());
  printLabelledLine(out, "Subject    : ", common.subject.view());
  printDateLine(out, "Created    : ", common.creationDate, "\n");
}

// The text follows the common header; its length is the presentation size
// without the 'Not read' bit. With findings, nothing may follow the text.
FileStatus loadArticleText(const CommonHeader& common, WorkBuffer& buffer, InputStream& in,
                           bool translate, Findings* findings = nullptr) {
  if (findings != nullptr) findings->at(1);
  const FileStatus status =
      loadMessageBody(buffer, common.presentationLength(), in, translate, findings);
  noteAfterText(findings, in, common.presentationLength());
  return status;
}

}  // namespace

FileStatus viewArticleFile(OutputSink& out, const std::string& path, WorkBuffer& buffer,
                           const ReportSettings& settings) {
  InputStream in;
  if (!in.open(path)) return STATUS_OPEN_ERROR;
  CommonHeader common;
  if (!readCommonHeader(common, in, settings.translate)) return STATUS_HEADER_ERROR;
  return printSingleMessageReport(
      out, path, "Display article file", settings, in, buffer,
      [&] { printShortHeader(out, common); },
      [&] { printCommonHeaderBlock(out, common, "CommonHeader info:"); },
      [&] { return loadArticleText(common, buffer, in, settings.translate); });
}

FileStatus readArticleRecords(const std::string& path, WorkBuffer& buffer,
                              const RecordSettings& settings, RecordSink& sink) {
  InputStream in;
  if (!in.open(path)) return STATUS_OPEN_ERROR;
  CommonHeader common;
  Findings* findings = settings.findings;
  if (!readNoting(findings, in, "common header",
                  [&] { return readCommonHeader(common, in, settings.translate, findings); }))
    return STATUS_HEADER_ERROR;
  // The message's "From" is the service that shows the article, not its
  // creator.
  MessageRecord record;
  record.kind = FILE_DISPLAY_ARTICLE;
  record.subject = common.subject.view();
  record.fromName = common.serviceName.view();
  record.creatorName = common.creatorName.view();
  record.creatorAddress = common.creatorAddress.view();
  record.created = common.creationDate;
  record.received = common.receiptDate;
  return handOnSingleMessage(record, settings, in, buffer, sink, [&] {
    return loadArticleText(common, buffer, in, settings.translate, findings);
  });
}

}  // namespace fileclerk
