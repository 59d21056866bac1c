/*
 * Calls write repeatedly, moving past each partial write and retrying on EINTR, until every byte
 * is written or a write fails.
 */
#include "frameserver/files/write_fully.h"

#include <unistd.h>

#include <cerrno>

namespace frameserve {

int WriteFully(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t written = write(fd, p, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    // A write that takes nothing would otherwise loop forever.
    if (written == 0) return EIO;
    p += written;
    size -= static_cast<size_t>(written);
  }
  return 0;
}

}  // namespace frameserve
