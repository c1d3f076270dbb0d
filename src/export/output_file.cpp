// Opening, closing and removing the output file.
#include "export/output_file.h"

#include <cerrno>

#include "platform/paths.h"

namespace fileclerk {

bool openOutputFile(const std::string& name, bool append, OutputFile& file) {
  file = OutputFile{};
  if (name.empty()) {
    errno = ENOENT;
    return false;
  }
  platform::OutputMode mode;
  mode.append = append;
  mode.truncate = !append;
  // Made new only when nothing of that name is there, a symbolic link
  // included; otherwise what is there is opened (through a link, too). A
  // device name ("NUL" on Windows) is never made: it is there already.
  int fd = -1;
  if (!isReservedDeviceName(pathNamePart(name))) {
    mode.exclusive = true;
    fd = platform::openOutput(name, mode);
    mode.exclusive = false;
  } else {
    errno = EEXIST;
  }
  file.created = fd >= 0;
  if (fd < 0 && errno == EEXIST) fd = platform::openOutput(name, mode);
  if (fd < 0) return false;
  file.fd = fd;
  platform::FileInfo info;
  if (platform::statDescriptor(fd, info)) {
    file.regular = info.regular();
    file.sizeAtOpen = info.size;
    file.id = info.id;
  }
  return true;
}

bool closeOutputFile(const std::string& name, OutputFile& file, bool keepEmpty) {
  if (file.fd < 0) return true;
  platform::FileInfo info;
  const bool empty = platform::statDescriptor(file.fd, info) && info.regular() && info.size == 0;
  const bool closed = platform::closeFile(file.fd);
  file.fd = -1;
  if (!closed || keepEmpty || !file.created || !empty) return closed;
  platform::FileInfo now;
  if (platform::statPath(name, now, false) && now.regular() && now.id == file.id)
    platform::removeFile(name);
  return true;
}

std::string writeErrorMessage(std::string_view outputName, std::string_view reason) {
  std::string message = "\nError: Output could not be written (";
  message += outputName;
  message += ": ";
  message += reason;
  message += ").\n";
  return message;
}

}  // namespace fileclerk
