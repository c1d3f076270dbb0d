// Which exports a run writes.
#include "driver/exports.h"

#include <cstdint>
#include <memory>
#include <mutex>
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

// The files the run hands on, in order, seen in the run's list. A file the
// walk of a folder came upon is left out when it is no filing-cabinet file,
// as the run leaves it out. Known when first asked for: the run takes files
// out of its list after the exports are made, and before they are prepared.
class HandedOn final : public RunPaths {
 public:
  explicit HandedOn(const FoundFiles& matches) : matches_(matches) {}
  std::size_t size() const override { return files().size(); }
  void pathOf(std::size_t index, std::string& path) const override {
    matches_.pathOf(files()[index], path);
  }

 private:
  const std::vector<std::uint32_t>& files() const {
    std::call_once(known_, [&] {
      const FoundRange all = matches_.all();
      for (std::size_t i = 0; i < all.size(); ++i) {
        const FoundFile file = all[i];
        if (file.unreadable) continue;
        if (file.walked && detectFileType(file.path) == FILE_NOT_CABINET) continue;
        files_.push_back(static_cast<std::uint32_t>(i));
      }
      std::vector<std::uint32_t>(files_).swap(files_);
    });
    return files_;
  }

  const FoundFiles& matches_;
  mutable std::once_flag known_;
  mutable std::vector<std::uint32_t> files_;  ///< of the run's list
};

}  // namespace

std::vector<std::unique_ptr<Export>> buildExports(const RunSettings& settings,
                                                  const FoundFiles& matches,
                                                  RunOutput& output, Notices& notices) {
  std::vector<std::unique_ptr<Export>> exports;
  // The archive's pages are named after the files, in order.
  if (settings.htmlDir)
    exports.push_back(
        std::make_unique<HtmlSink>(*settings.htmlDir, settings.htmlForce,
                                   std::make_unique<HandedOn>(matches), &notices));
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
