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

/// Reserves size bytes for each of the three buffers: RUN_OK, or RUN_NO_MEMORY
/// with all three released when any of them cannot be had.
RunResult allocWorkBuffers(WorkBuffers& buffers, std::size_t size = WORK_BUFFER_SIZE);
void freeWorkBuffers(WorkBuffers& buffers);

}  // namespace fileclerk
