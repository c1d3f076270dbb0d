// The meaning of system errors, the same on every system.
#include <cerrno>

#include "platform/platform.h"

namespace fileclerk::platform {

WriteError writeErrorKind(int error) {
  switch (error) {
    case 0: return WriteError::None;
    case EPIPE: return WriteError::ClosedPipe;
    case ENOSPC: return WriteError::NoSpace;
    default: return WriteError::Other;
  }
}

int errnoOfWindowsError(unsigned long code, bool onPipe) {
  switch (code) {
    case 0: return 0;
    case 2:    // ERROR_FILE_NOT_FOUND
    case 3:    // ERROR_PATH_NOT_FOUND
    case 15:   // ERROR_INVALID_DRIVE
    case 53:   // ERROR_BAD_NETPATH
    case 67:   // ERROR_BAD_NET_NAME
    case 123:  // ERROR_INVALID_NAME
    case 161:  // ERROR_BAD_PATHNAME
      return ENOENT;
    case 5:    // ERROR_ACCESS_DENIED
    case 32:   // ERROR_SHARING_VIOLATION
    case 33:   // ERROR_LOCK_VIOLATION
      return EACCES;
    case 6: return EBADF;     // ERROR_INVALID_HANDLE
    case 8:                   // ERROR_NOT_ENOUGH_MEMORY
    case 14: return ENOMEM;   // ERROR_OUTOFMEMORY
    case 19: return EROFS;    // ERROR_WRITE_PROTECT
    case 39:                  // ERROR_HANDLE_DISK_FULL
    case 112: return ENOSPC;  // ERROR_DISK_FULL
    case 50: return ENOSYS;   // ERROR_NOT_SUPPORTED
    case 80:                  // ERROR_FILE_EXISTS
    case 183: return EEXIST;  // ERROR_ALREADY_EXISTS
    case 87:                  // ERROR_INVALID_PARAMETER: on a pipe, its reader is gone
      return onPipe ? EPIPE : EINVAL;
    case 109:                 // ERROR_BROKEN_PIPE
    case 232:                 // ERROR_NO_DATA: the pipe is being closed
    case 233: return EPIPE;   // ERROR_PIPE_NOT_CONNECTED: no process at its other end
    case 145: return ENOTEMPTY;     // ERROR_DIR_NOT_EMPTY
    case 206: return ENAMETOOLONG;  // ERROR_FILENAME_EXCED_RANGE
    case 267: return ENOTDIR;       // ERROR_DIRECTORY
    case 1921: return ELOOP;        // ERROR_CANT_RESOLVE_FILENAME
    default: return EIO;
  }
}

}  // namespace fileclerk::platform
