// libavformat's output through a descriptor we already hold rather than a name: a muxer that opened
// its file by name could make it again after an interrupt had removed it.
#pragma once

#include <memory>

extern "C" {
#include <libavformat/avio.h>
}

namespace frameserve {

struct DescriptorOutputDeleter {
  void operator()(AVIOContext* io) const;
};
using DescriptorOutput = std::unique_ptr<AVIOContext, DescriptorOutputDeleter>;

// Writes and seeks through fd, which stays open and the caller's. A failed write shows in the
// context's error, as libavformat's own files do.
DescriptorOutput NewDescriptorOutput(int fd);

}  // namespace frameserve
