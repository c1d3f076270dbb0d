// What a Folder is on every system: a descriptor, a path and a lock handle
// that move together; opening, closing and the entries are the system's.
#include <utility>

#include "platform/platform.h"

namespace fileclerk::platform {

Folder::Folder(Folder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), lock_(std::exchange(other.lock_, -1)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    lock_ = std::exchange(other.lock_, -1);
  }
  return *this;
}

Folder::~Folder() { close(); }

}  // namespace fileclerk::platform
