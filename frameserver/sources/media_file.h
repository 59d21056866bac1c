// A media file as MediaSource reads it: checked to be a regular file that holds something, read through
// one descriptor (the file indexed is the file decoded, whatever later happens to its name), and opened
// by libavformat as ffprobe and ffmpeg open it. The one way MediaSource opens a file.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>

#include "frameserver/av/av_handles.h"

namespace frameserve {

class MediaFile {
 public:
  // Throws MediaError "MediaSource: cannot open '<path>': <cause>": a FIFO, a device or a directory is
  // refused before anything is read from it, and an empty file before libavformat sees it.
  explicit MediaFile(const std::string& path);
  // The same file again, through a descriptor of the same open file, for a reader that seeks apart from
  // the first one (the sound beside the picture). Its streams are numbered as file's; their codec
  // parameters are file's to read, since this one is probed only where the container's header does
  // not list every stream.
  static std::unique_ptr<MediaFile> Again(const MediaFile& file);
  ~MediaFile();
  MediaFile(const MediaFile&) = delete;
  MediaFile& operator=(const MediaFile&) = delete;

  const std::string& Path() const { return path_; }
  const struct stat& Status() const { return status_; }
  AVFormatContext& Format() { return *format_; }
  const AVFormatContext& Format() const { return *format_; }

  // The next packet the demuxer can read, into packet. Damaged data the demuxer cannot read is passed
  // over, each failure counted in *unreadable; false at the end of the file, or where the demuxer can
  // read nothing further.
  bool NextPacket(AVPacket* packet, int64_t* unreadable = nullptr);

  // While hollow, reads hand the demuxer zeros in place of the file's bytes: for a pass that wants the
  // packets' times and places from a container whose tables hold them all already (MP4), so that the
  // pass costs no reading of the file.
  void SetHollow(bool hollow);

 private:
  MediaFile(const MediaFile& file, int fd);
  // Opens the demuxer on fd_; probe: read the first packets to settle start times, rates and codecs.
  void Open(bool probe);
  void Close();
  static int Read(void* self, uint8_t* buffer, int size);
  static int64_t Seek(void* self, int64_t offset, int whence);

  std::string path_;
  int fd_ = -1;
  struct stat status_ = {};
  int64_t position_ = 0;
  bool hollow_ = false;
  bool streams_found_by_reading_ = false;  // the container has streams its header does not list
  AVIOContext* io_ = nullptr;
  AvPtr<AVFormatContext> format_;
};

}  // namespace frameserve
