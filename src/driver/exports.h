// Which exports a run writes: the one place where the settings become
// outputs.
#pragma once

#include <memory>
#include <vector>

#include "driver/file_search.h"
#include "driver/settings.h"
#include "export/export.h"

namespace fileclerk {

/// The exports of the run of settings, in the order they are opened: the
/// archive (its folder is looked at before anything else is opened), the
/// database, the mailbox, then the output and what writes into it. Those
/// that write the run's output write into output; matches are the files the
/// run found.
std::vector<std::unique_ptr<Export>> buildExports(const RunSettings& settings,
                                                  const FoundFiles& matches,
                                                  RunOutput& output, Notices& notices);

}  // namespace fileclerk
