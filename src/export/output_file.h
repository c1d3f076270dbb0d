// The output file of a run (/O:, --output): opened so that the end of the
// run knows whether this run made it, and removed when it stayed empty only
// then.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace fileclerk {

struct OutputFile {
  int fd = -1;
  bool created = false;     ///< this run created the file
  bool regular = false;     ///< a regular file (not a device or a pipe)
  std::uint64_t sizeAtOpen = 0;
  platform::FileId id;  ///< which file it is

  /// Appending onto a file that already holds something.
  bool holdsData() const { return regular && sizeAtOpen > 0; }
};

/// Opens name for writing: appended to, or created or emptied. False when it
/// cannot be opened (errno tells why).
bool openOutputFile(const std::string& name, bool append, OutputFile& file);

/// Closes the file. When this run created it, nothing is in it and keepEmpty
/// is false, it is removed, but only while name still names that very file:
/// never a symbolic link, never a file that was there before the run. False
/// when the close reports an error (errno tells which).
bool closeOutputFile(const std::string& name, OutputFile& file, bool keepEmpty);

/// The message of a failed write: the output's name and the system's
/// reason, "\nError: Output could not be written (out.txt: No space left on
/// device).\n".
std::string writeErrorMessage(std::string_view outputName, std::string_view reason);

}  // namespace fileclerk
