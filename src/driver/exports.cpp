// Which exports a run writes.
#include "driver/exports.h"

#include <memory>
#include <string>

#include "cabinet/common.h"
#include "export/check_sink.h"
#include "export/csv_sink.h"
#include "export/html_sink.h"
#include "export/json_sink.h"
#include "export/maildir_sink.h"
#include "export/mbox_sink.h"
#include "export/output_export.h"
#include "export/sqlite_sink.h"

namespace fileclerk {

namespace {

// The files the run hands on, in order. A file the walk of a folder came
// upon is left out when it is no filing-cabinet file, as the run leaves it
// out.
std::vector<std::string> handedOn(const FoundFiles& matches) {
  std::vector<std::string> paths;
  for (FoundFile file : matches.all()) {
    if (file.unreadable) continue;
    if (file.walked && detectFileType(file.path) == FILE_NOT_CABINET) continue;
    paths.push_back(std::move(file.path));
  }
  return paths;
}

}  // namespace

std::vector<std::unique_ptr<Export>> buildExports(const RunSettings& settings,
                                                  const FoundFiles& matches,
                                                  RunOutput& output, Notices& notices) {
  std::vector<std::unique_ptr<Export>> exports;
  // The archive's pages are named after the files, in order.
  if (settings.htmlDir)
    exports.push_back(
        std::make_unique<HtmlSink>(*settings.htmlDir, settings.htmlForce, handedOn(matches),
                                   &notices));
  if (settings.database)
    exports.push_back(std::make_unique<SqliteSink>(
        *settings.database, DatabaseOptions{settings.databaseTexts, settings.refresh}, &notices));
  const MailOptions mail{.markRead = settings.markRead};
  if (settings.mbox)
    exports.push_back(
        std::make_unique<MboxSink>(*settings.mbox, settings.append, mail, &notices));
  if (settings.maildir)
    exports.push_back(std::make_unique<MaildirSink>(*settings.maildir, settings.htmlForce, mail, &notices));
  if (!settings.writesOutput()) return exports;
  // An empty JSON Lines file is kept: it says that no message was found.
  exports.push_back(
      std::make_unique<OutputExport>(output, settings.outputName, settings.append, settings.json));
  if (settings.csv) exports.push_back(std::make_unique<CsvSink>(output, settings.isoDates));
  if (settings.json) exports.push_back(std::make_unique<JsonSink>(output, settings.jsonTexts));
  if (settings.check != CheckOutput::None)
    exports.push_back(std::make_unique<CheckSink>(output, settings.check == CheckOutput::Verbose));
  return exports;
}

}  // namespace fileclerk
