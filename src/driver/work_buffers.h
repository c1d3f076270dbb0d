// The work buffers of a run, allocated together once before the first file
// and lent to one view at a time.
#pragma once

#include <cstddef>

#include "cabinet/types.h"
#include "driver/run_result.h"

namespace fileclerk {

struct WorkBuffers {
  WorkBuffer text;   ///< the message text being read
  WorkBuffer texts;  ///< the texts of all items of an e-mail, for the records
  bool allocated = false;
};

/// Reserves WORK_BUFFER_SIZE bytes for one buffer; false when memory is short.
bool reserveWorkBuffer(WorkBuffer& buffer);

/// Reserves each buffer with reserve: RUN_OK, or RUN_NO_MEMORY with all of
/// them released when any cannot be had. Tests pass a reserve function that
/// fails.
RunResult allocWorkBuffers(WorkBuffers& buffers, bool (*reserve)(WorkBuffer&) = reserveWorkBuffer);
void freeWorkBuffers(WorkBuffers& buffers);

}  // namespace fileclerk
