// Placeholder until the view is built: reads the common header only.
#include "views/email_view.h"

#include "cabinet/common.h"
#include "report/output.h"

namespace fileclerk {

int viewEmailFile(const std::string& path, WorkBuffer& buffer1, WorkBuffer& buffer2,
                  WorkBuffer& buffer3, OptionFlags options) {
  (void)buffer1, (void)buffer2, (void)buffer3;
  InputStream in;
  if (!in.open(path)) return STATUS_OPEN_ERROR;
  CommonHeader header;
  if (!readCommonHeader(header, in, readerTranslates(options))) return STATUS_HEADER_ERROR;
  return STATUS_OK;
}

}  // namespace fileclerk
