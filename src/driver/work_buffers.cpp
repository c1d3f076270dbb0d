// Allocation of the work buffers.
#include "driver/work_buffers.h"

#include <new>
#include <stdexcept>

namespace fileclerk {

bool reserveWorkBuffer(WorkBuffer& buffer) {
  try {
    buffer.reserve(WORK_BUFFER_SIZE);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

RunResult allocWorkBuffers(WorkBuffers& buffers, bool (*reserve)(WorkBuffer&)) {
  // All three are asked for, one after the other, without stopping at a
  // failure; then all are kept or all released.
  bool ok1 = reserve(buffers.workBuffer1);
  bool ok2 = reserve(buffers.workBuffer2);
  bool ok3 = reserve(buffers.workBuffer3);
  if (ok1 && ok2 && ok3) {
    buffers.allocated = true;
    return RUN_OK;
  }
  freeWorkBuffers(buffers);
  return RUN_NO_MEMORY;
}

void freeWorkBuffers(WorkBuffers& buffers) {
  WorkBuffer().swap(buffers.workBuffer1);
  WorkBuffer().swap(buffers.workBuffer2);
  WorkBuffer().swap(buffers.workBuffer3);
  buffers.allocated = false;
}

}  // namespace fileclerk
