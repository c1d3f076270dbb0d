// Allocation of the work buffers.
#include "driver/work_buffers.h"

#include <new>
#include <stdexcept>

namespace fileclerk {

namespace {

bool reserve(WorkBuffer& buffer, std::size_t size) {
  try {
    buffer.reserve(size);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

}  // namespace

RunResult allocWorkBuffers(WorkBuffers& buffers, std::size_t size) {
  // All three are asked for, one after the other, without stopping at a
  // failure; then all are kept or all released.
  bool ok1 = reserve(buffers.workBuffer1, size);
  bool ok2 = reserve(buffers.workBuffer2, size);
  bool ok3 = reserve(buffers.workBuffer3, size);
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
