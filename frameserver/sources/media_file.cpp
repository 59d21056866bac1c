#include "frameserver/sources/media_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "frameserver/env/errors.h"

namespace frameserve {
namespace {

constexpr int kIoBufferBytes = 32768;  // what FFmpeg's own file protocol reads at a time
// Read errors in a row after which the demuxer is taken to have nothing more to give.
constexpr int kErrorsInARow = 64;

// Why a file that is not a regular file cannot be read as media: reading a FIFO or a device would wait
// or never end.
const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

}  // namespace

MediaFile::MediaFile(const std::string& path) : path_(path) {
  const auto refuse = [&](const std::string& cause) {
    return MediaError("MediaSource: cannot open '" + path + "': " + cause);
  };
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) throw refuse(std::strerror(errno));
  if (fstat(fd_, &status_) != 0) {
    const int error = errno;
    close(fd_);
    throw refuse(std::strerror(error));
  }
  if (!S_ISREG(status_.st_mode)) {
    close(fd_);
    throw refuse(std::string("not a regular file (") + KindOf(status_.st_mode) + ")");
  }
  if (status_.st_size == 0) {
    close(fd_);
    throw refuse("empty file");
  }
  Open(true);
}

MediaFile::MediaFile(const MediaFile& file, int fd) : path_(file.path_), fd_(fd), status_(file.status_) {
  // A container that may find streams only as it reads (MPEG-TS, MPEG-PS, FLV) numbers them as it meets
  // them: read as the first was read, so that the numbers agree.
  Open(file.streams_found_by_reading_);
  if (format_->nb_streams < file.format_->nb_streams) {
    Close();
    throw MediaError("MediaSource: cannot read the streams of '" + path_ + "': the file changed while open");
  }
}

std::unique_ptr<MediaFile> MediaFile::Again(const MediaFile& file) {
  const int fd = fcntl(file.fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) throw MediaError("MediaSource: cannot open '" + file.path_ + "' again: " + std::strerror(errno));
  return std::unique_ptr<MediaFile>(new MediaFile(file, fd));
}

void MediaFile::Open(bool probe) {
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
  io_ = buffer ? avio_alloc_context(buffer, kIoBufferBytes, 0, this, Read, nullptr, Seek) : nullptr;
  AVFormatContext* format = avformat_alloc_context();
  if (!io_ || !format) {
    if (io_) av_freep(&io_->buffer);
    else av_free(buffer);
    avio_context_free(&io_);
    avformat_free_context(format);
    close(fd_);
    throw std::bad_alloc();
  }
  format->pb = io_;
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  // The name still tells libavformat the format where the bytes leave a choice (raw streams).
  const int opened = avformat_open_input(&format, path_.c_str(), nullptr, nullptr);
  if (opened < 0) {
    Close();  // avformat_open_input freed the context itself
    // What ffmpeg says of such a file ("Invalid data found when processing input"), in plain words.
    throw MediaError("MediaSource: cannot open '" + path_ + "': " +
                     (opened == AVERROR_INVALIDDATA ? "not a media file, or a damaged one" : AvErrorText(opened)));
  }
  format_.reset(format);
  // Asked now: FLV stops saying so once it has met the streams its header announced.
  streams_found_by_reading_ = (format->ctx_flags & AVFMTCTX_NOHEADER) != 0;
  if (!probe) return;
  // Start times, rates and the codecs' parameters are settled only once a few packets have been read.
  const int found = avformat_find_stream_info(format, nullptr);
  if (found < 0) {
    Close();
    throw MediaError("MediaSource: cannot read the streams of '" + path_ + "': " + AvErrorText(found));
  }
}

MediaFile::~MediaFile() { Close(); }

bool MediaFile::NextPacket(AVPacket* packet, int64_t* unreadable) {
  for (int errors = 0; errors < kErrorsInARow; ++errors) {
    av_packet_unref(packet);
    const int read = av_read_frame(format_.get(), packet);
    if (read >= 0) return true;
    if (read == AVERROR_EOF || avio_feof(format_->pb)) return false;
    if (unreadable) ++*unreadable;
  }
  return false;
}

void MediaFile::Close() {
  format_.reset();  // before the I/O context it reads through
  if (io_) av_freep(&io_->buffer);
  avio_context_free(&io_);
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void MediaFile::SetHollow(bool hollow) {
  hollow_ = hollow;
  // Hollow, packets are read straight into their own buffers rather than through the I/O buffer: the
  // zeros are written once, not written and then copied.
  io_->direct = hollow;
  // Zeros still buffered are not the file's: whatever comes next is read from the file itself.
  if (!hollow) avio_flush(io_);
}

int MediaFile::Read(void* self, uint8_t* buffer, int size) {
  auto& file = *static_cast<MediaFile*>(self);
  const int64_t left = file.status_.st_size - file.position_;
  if (file.hollow_) {
    if (left <= 0) return AVERROR_EOF;
    // Zeros, not nothing: the demuxer's parser still reads a packet's first bytes for its headers.
    const int n = static_cast<int>(std::min<int64_t>(size, left));
    std::memset(buffer, 0, static_cast<size_t>(n));
    file.position_ += n;
    return n;
  }
  const ssize_t got = pread(file.fd_, buffer, static_cast<size_t>(size), file.position_);
  if (got < 0) return AVERROR(errno);
  if (got == 0) return AVERROR_EOF;
  file.position_ += got;
  return static_cast<int>(got);
}

int64_t MediaFile::Seek(void* self, int64_t offset, int whence) {
  auto& file = *static_cast<MediaFile*>(self);
  const int64_t size = file.status_.st_size;
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return size;
    case SEEK_SET: break;
    case SEEK_CUR: offset += file.position_; break;
    case SEEK_END: offset += size; break;
    default: return AVERROR(EINVAL);
  }
  if (offset < 0) return AVERROR(EINVAL);
  file.position_ = offset;
  return offset;
}

}  // namespace frameserve
