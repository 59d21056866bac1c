/*
 * Builds an AVIOContext whose write and seek callbacks act on a file descriptor packed into the
 * opaque pointer. The deleter frees whatever buffer the context holds at the end and then the
 * context itself, since avio_context_free leaves the buffer to its owner.
 */
#include "frameserver/writers/descriptor_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <new>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include "frameserver/files/write_fully.h"

namespace frameserve {
namespace {

constexpr int kBufferSize = 64 << 10;

int DescriptorOf(void* opaque) { return static_cast<int>(reinterpret_cast<intptr_t>(opaque)); }

int Write(void* opaque, uint8_t* data, int size) {
  const int error = WriteFully(DescriptorOf(opaque), data, static_cast<size_t>(size));
  // WriteFully gives 0 or an errno value, while FFmpeg expects a negative AVERROR or the byte
  // count.
  return error != 0 ? AVERROR(error) : size;
}

int64_t Seek(void* opaque, int64_t offset, int whence) {
  const int fd = DescriptorOf(opaque);
  // AVSEEK_SIZE asks for the file's size instead of a move; fstat answers it.
  if (whence & AVSEEK_SIZE) {
    struct stat file {};
    return fstat(fd, &file) == 0 ? file.st_size : AVERROR(errno);
  }
  // AVSEEK_FORCE is only a hint, so it is masked off and lseek sees a plain SEEK_SET, SEEK_CUR or
  // SEEK_END.
  const off_t at = lseek(fd, offset, whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : at;
}

}  // namespace

void DescriptorOutputDeleter::operator()(AVIOContext* io) const {
  av_freep(&io->buffer);  // libavformat may have replaced the one we gave it
  avio_context_free(&io);
}

DescriptorOutput NewDescriptorOutput(int fd) {
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
  if (!buffer) throw std::bad_alloc();
  AVIOContext* io = avio_alloc_context(buffer, kBufferSize, 1, reinterpret_cast<void*>(static_cast<intptr_t>(fd)),
                                       nullptr, Write, Seek);
  if (!io) {
    // The context was never made, so it never took the buffer, which is freed here.
    av_free(buffer);
    throw std::bad_alloc();
  }
  return DescriptorOutput(io);
}

}  // namespace frameserve
