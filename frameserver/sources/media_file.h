// A media file as MediaSource reads it: checked to be a regular file that holds something, read through
// one descriptor (the file indexed is the file decoded, whatever later happens to its name), and opened
// by libavformat as ffprobe and ffmpeg open it.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "frameserver/av/av_handles.h"

namespace frameserve {

class MediaFile {
 public:
  // Throws MediaError "MediaSource: cannot open '<path>': <cause>": a FIFO, a device or a directory is
  // refused before anything is read from it, and an empty file before libavformat sees it.
  explicit MediaFile(const std::string& path);
  ~MediaFile();
  MediaFile(const MediaFile&) = delete;
  MediaFile& operator=(const MediaFile&) = delete;

  const std::string& Path() const { return path_; }
  const struct stat& Status() const { return status_; }
  AVFormatContext& Format() { return *format_; }

  // While hollow, reads hand the demuxer zeros in place of the file's bytes: for a pass that wants the
  // packets' times and places from a container whose tables hold them all already (MP4), so that the
  // pass costs no reading of the file.
  void SetHollow(bool hollow) { hollow_ = hollow; }

 private:
  void Close();
  static int Read(void* self, uint8_t* buffer, int size);
  static int64_t Seek(void* self, int64_t offset, int whence);

  std::string path_;
  int fd_ = -1;
  struct stat status_ = {};
  int64_t position_ = 0;
  bool hollow_ = false;
  AVIOContext* io_ = nullptr;
  AvPtr<AVFormatContext> format_;
};

}  // namespace frameserve
