// The packets of a media file's video and audio streams, listed in one pass over the file without
// decoding: when each one is shown or played, where it lies in the file, and whether decoding may start
// at it. MediaSource finds the packets to decode for a frame or a stretch of samples here.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace frameserve {

class MediaFile;

struct IndexedPacket {
  int64_t pts = AV_NOPTS_VALUE;  // presentation time in the stream's time base; AV_NOPTS_VALUE: unknown
  int64_t dts = AV_NOPTS_VALUE;  // decode time, likewise
  int64_t pos = -1;              // byte offset in the file; -1: the demuxer does not say
  int64_t duration = 0;          // in the stream's time base; 0: unknown
  bool key = false;              // decoding can start here
  bool damaged = false;          // the demuxer read it only in part, or found it corrupt
};

struct IndexedStream {
  int stream = -1;  // libavformat's stream index
  AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
  AVRational time_base{0, 1};
  std::vector<IndexedPacket> packets;  // in the order the demuxer reads them
};

struct PacketIndex {
  std::vector<IndexedStream> streams;  // the video and audio streams, by ascending stream index
  // Packets the demuxer could not read, or read damaged, in every stream: what `info` reports.
  int64_t damaged_packets = 0;

  // Null when the file has no such video or audio stream.
  const IndexedStream* Find(int stream) const;
};

// done and total bytes of the file, as the pass goes.
using IndexProgressFunction = std::function<void(int64_t done, int64_t total)>;

// Reads every packet of input once, from where it stands, and lists those of its video and audio
// streams. A packet the demuxer cannot read is counted and passed over; the pass ends at the end of the
// file, or where the demuxer can read nothing further.
PacketIndex ScanPackets(AVFormatContext& input, const IndexProgressFunction& progress = {});

// The index of a freshly opened file: from the container's own tables where they hold every packet of
// every stream (MP4 and MOV without fragments), which reads nothing more of the file; else by
// ScanPackets.
PacketIndex IndexPackets(MediaFile& file, const IndexProgressFunction& progress = {});

}  // namespace frameserve
