// The exit status of a run.
#pragma once

namespace fileclerk {

/// The exit status of the process.
enum RunResult : int {
  RUN_OK = 0,
  RUN_OUTPUT_ERROR = 1,      ///< the output file cannot be opened
  RUN_BAD_OPTION = 2,        ///< an unknown "-" option
  RUN_NO_MEMORY = 3,         ///< the work buffers cannot be allocated
  RUN_NO_FILENAME = 4,       ///< only switches on the command line
  RUN_WRITE_ERROR = 5,       ///< the output could not be written
  RUN_USAGE = 99,            ///< empty command line, usage shown
  /// The output file is one of the input files; the process exits with 1.
  RUN_OUTPUT_IS_INPUT = -1,
  /// The archive folder cannot be made or read; the process exits with 1.
  RUN_ARCHIVE_ERROR = -2,
  /// The archive folder holds files fileclerk did not write, and no
  /// --force; the process exits with 1.
  RUN_ARCHIVE_FOREIGN = -3,
  /// Two exports that both write the output (/JSON and /DB); exits with 2.
  RUN_EXPORT_CONFLICT = -4,
  /// A check found a file that is not whole or cannot be read; exits with 1.
  RUN_CHECK_FAILED = -5,
  /// A check without a file to check; exits with 2, as a usage error.
  RUN_CHECK_NO_FILENAME = -6,
  /// The mailbox and the output both go to standard output; exits with 2.
  RUN_STDOUT_CONFLICT = -7,
  /// An export that cannot be written told why itself; exits with 1.
  RUN_EXPORT_REFUSED = -8,
  /// Files that fileclerk did not write bear names that the archive would
  /// replace or remove; exits with 1, --force or not.
  RUN_ARCHIVE_CLAIMED = -9,
};

/// The exit status of the process for result.
/// A usage error found in the settings exits as one; the other results below
/// 0 are ways the output cannot be had, or a check that found a file that is
/// not ok: 1.
inline int exitStatus(RunResult result) {
  if (result == RUN_EXPORT_CONFLICT || result == RUN_CHECK_NO_FILENAME ||
      result == RUN_STDOUT_CONFLICT)
    return RUN_BAD_OPTION;
  return result < 0 ? RUN_OUTPUT_ERROR : result;
}

}  // namespace fileclerk
