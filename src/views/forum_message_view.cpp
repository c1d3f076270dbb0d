// Placeholder until the view is built: reads the common header only.
#include "views/forum_message_view.h"

#include "cabinet/common.h"
#include "report/output.h"

namespace fileclerk {

int viewForumMessageFile(const std::string& path, WorkBuffer& buffer, OptionFlags options) {
  (void)buffer;
  InputStream in;
  if (!in.open(path)) return STATUS_OPEN_ERROR;
  CommonHeader header;
  if (!readCommonHeader(header, in, readerTranslates(options))) return STATUS_HEADER_ERROR;
  return STATUS_OK;
}

}  // namespace fileclerk
