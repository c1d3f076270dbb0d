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
  // All are asked for, one after the other, without stopping at a failure;
  // then all are kept or all released.
  const bool ok1 = reserve(buffers.text);
  const bool ok2 = reserve(buffers.texts);
  if (ok1 && ok2) {
    buffers.allocated = true;
    return RUN_OK;
  }
  freeWorkBuffers(buffers);
  return RUN_NO_MEMORY;
}

void freeWorkBuffers(WorkBuffers& buffers) {
  WorkBuffer().swap(buffers.text);
  WorkBuffer().swap(buffers.texts);
  buffers.allocated = false;
}

}  // namespace fileclerk
