// The three work buffers of a run, allocated together once before the first
// file and lent to one view at a time.
#pragma once

#include <cstddef>

#include "cabinet/types.h"

namespace fileclerk {

struct WorkBuffers {
  WorkBuffer workBuffer1;  ///< the message text, or the thread map table
  WorkBuffer workBuffer2;  ///< the primary recipients; the exported thread IDs
  WorkBuffer workBuffer3;  ///< the copy recipients and the contents items
  bool allocated = false;
};

/// Reserves WORK_BUFFER_SIZE bytes for one buffer; false when memory is short.
bool reserveWorkBuffer(WorkBuffer& buffer);

/// Reserves each of the three buffers with reserve: RUN_OK, or RUN_NO_MEMORY
/// with all three released when any of them cannot be had. Tests pass a
/// reserve function that fails.
RunResult allocWorkBuffers(WorkBuffers& buffers, bool (*reserve)(WorkBuffer&) = reserveWorkBuffer);
void freeWorkBuffers(WorkBuffers& buffers);

}  // namespace fileclerk
