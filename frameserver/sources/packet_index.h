// The packets of a media file's video and audio streams, listed in one pass over the file without
// decoding: when each one is shown or played, where it lies in the file, and whether decoding may start
// at it. MediaSource finds the packets to decode for a frame or a stretch of samples here.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace frameserve {

struct IndexedPacket {
  int64_t pts = AV_NOPTS_VALUE;  // presentation time in the stream's time base; AV_NOPTS_VALUE: unknown
  int64_t dts = AV_NOPTS_VALUE;  // decode time, likewise
  int64_t pos = -1;              // byte offset in the file; -1: the demuxer does not say
  int64_t duration = 0;          // in the stream's time base; 0: unknown
  bool key = false;              // decoding can start here
};

struct IndexedStream {
  int stream = -1;  // libavformat's stream index
  AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
  AVRational time_base{0, 1};
  std::vector<IndexedPacket> packets;  // in the order the demuxer reads them
};

struct PacketIndex {
  std::vector<IndexedStream> streams;  // the video and audio streams, by ascending stream index

  // Null when the file has no such video or audio stream.
  const IndexedStream* Find(int stream) const;
};

// Reads every packet of input once, from where it stands, and lists those of its video and audio
// streams. Packets the demuxer cannot read end the pass early only when it can read nothing further.
PacketIndex ScanPackets(AVFormatContext& input);

}  // namespace frameserve
