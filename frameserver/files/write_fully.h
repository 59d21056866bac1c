// write(2) until every byte is out: a write may take only part of what it is given, or be interrupted
// by a signal before it takes anything.
#pragma once

#include <cstddef>

namespace frameserve {

// 0 once all size bytes are written, else the errno of the write that failed (EIO for one that took
// nothing).
int WriteFully(int fd, const void* data, size_t size);

}  // namespace frameserve
