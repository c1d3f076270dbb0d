// What the targets of a whole file share: the work buffers of a run, and the
// statuses that the path of one file may give.
#pragma once

#include <cstdlib>

#include "cabinet/types.h"
#include "driver/work_buffers.h"

/// The work buffers, allocated once for the process.
inline fileclerk::WorkBuffers& fuzzWorkBuffers() {
  static fileclerk::WorkBuffers buffers = [] {
    fileclerk::WorkBuffers b;
    if (fileclerk::allocWorkBuffers(b) != fileclerk::RUN_OK) std::abort();
    return b;
  }();
  return buffers;
}

/// A status that one file cannot give is a finding.
inline void expectFileStatus(int status) {
  if (status != fileclerk::STATUS_OK &&
      (status < fileclerk::STATUS_NOT_FOUND || status > fileclerk::STATUS_BODY_ERROR))
    __builtin_trap();
}
