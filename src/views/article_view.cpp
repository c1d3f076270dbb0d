// The view of display article files: everything shown about an article
// comes from the common header, and its text follows that header directly.
#include "views/article_view.h"

#include <optional>
#include <string_view>

#include "cabinet/common.h"
#include "report/db_record.h"
#include "report/message_text.h"
#include "report/output.h"
#include "report/report_lines.h"
#include "report/sqlite_export.h"
#include "views/view_frame.h"

namespace fileclerk {

namespace {

void printShortHeader(const CommonHeader& common) {
  g_out.raw('\n');
  printLabelledLine("Service    : ", common.serviceName.view());
  printLabelledLine("Creator    : ", common.creatorName.view());
  printLabelledLine("Subject    : ", common.subject.view());
  printDateLine("Created    : ", common.creationDate, "\n");
}

// The export's "From" is the service that shows the article, not its
// creator.
void writeArticleRecord(const std::string& path, const CommonHeader& common,
                        const WorkBuffer& text) {
  DbRecord record;
  record.path = path;
  record.typeName = "Display article";
  record.subject = common.subject.view();
  record.fromName = common.serviceName.view();
  record.creationDate = common.creationDate;
  record.body = text;
  writeDbRecord(record);
}

void storeArticle(const CommonHeader& common, std::optional<std::string_view> text) {
  SqlMessage row;
  row.subject = common.subject.view();
  row.fromName = common.serviceName.view();
  row.created = common.creationDate;
  row.received = common.receiptDate;
  row.body = text;
  g_sqlite.addMessage(row);
}

}  // namespace

int viewArticleFile(const std::string& path, WorkBuffer& buffer, OptionFlags options) {
  InputStream in;
  if (!in.open(path)) return STATUS_OPEN_ERROR;
  const bool translate = readerTranslates(options);
  CommonHeader common;
  if (!readCommonHeader(common, in, translate)) return STATUS_HEADER_ERROR;
  // The text's length is the presentation size without the 'Not read' bit.
  const std::uint32_t textLength = common.presentationLength();

  if ((options & OPT_SQLITE) && !storesTexts(options)) {
    in.close();
    storeArticle(common, std::nullopt);
    return STATUS_OK;
  }
  if (options & (OPT_DB | OPT_SQLITE)) {
    const FileStatus status = loadMessageBody(buffer, textLength, in, translate);
    in.close();
    if (status != STATUS_OK) return status;
    prepareMessageText(buffer, exportTextOptions(options), true);
    if (options & OPT_SQLITE) {
      storeArticle(common, std::string_view(buffer));
    } else {
      writeArticleRecord(path, common, buffer);
    }
    return STATUS_OK;
  }

  printRule(options);
  printFileLines(path, "Display article file");
  if (options & OPT_HEADER) {
    if (options & OPT_MAXHEADER)
      printCommonHeaderBlock(common, "CommonHeader info:");
    else
      printShortHeader(common);
  }
  FileStatus result = STATUS_OK;
  if (options & OPT_MESSAGE) {
    result = loadMessageBody(buffer, textLength, in, translate);
    if (result == STATUS_OK) printMessageBody(buffer, options, true);
  }
  in.close();
  g_out.raw('\n');
  printRule(options);
  return result;
}

}  // namespace fileclerk
