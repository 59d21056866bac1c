// The packets of a media file's video and audio streams, listed in one pass over the file without
// decoding: when each one is shown or played, where it lies in the file, whether decoding may start at
// it, and what the codec's parser tells of it. With what decoding the ends of an audio stream taught,
// it is all an open needs to know of the file, and all the index cache keeps.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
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
  int64_t samples = -1;          // audio: the samples its decoder makes, all of them ("raw"); -1: unknown
  bool key = false;              // decoding can start here
  bool damaged = false;          // the demuxer read it only in part, or found it corrupt
  bool second_field = false;     // video: the second field of the picture the packet before began
};

// How ffmpeg's straight decode of an audio stream begins and ends, which only decoding its first and
// last packets tells; with each packet's samples, where every sample of it lies.
struct AudioEnds {
  int rate = 0;
  int channels = 0;
  int format = -1;    // AVSampleFormat of the decoded samples
  int bits = 0;       // significant bits of a sample, where the codec says; 0: all of them
  int64_t lead = 0;   // raw samples ffmpeg skips before the first it plays
  int64_t tail = 0;   // raw samples it drops at the end
};

struct IndexedStream {
  int stream = -1;  // libavformat's stream index
  AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
  AVRational time_base{0, 1};
  std::vector<IndexedPacket> packets;  // in the order the demuxer reads them
  // Audio: measured by the first open that serves the stream, every packet's samples with it.
  std::optional<AudioEnds> ends;
};

struct PacketIndex {
  std::vector<IndexedStream> streams;  // the video and audio streams, by ascending stream index
  // Reads of the pass that failed on damaged data, in whichever stream: the demuxer names no stream for
  // what it could not read. A packet read in part or found corrupt is marked in its stream instead.
  int64_t failed_reads = 0;

  // Null when the file has no such video or audio stream.
  const IndexedStream* Find(int stream) const;
  IndexedStream* Find(int stream);

  // What `info` reports of a clip that serves these streams (-1: none): the packets of theirs that the
  // demuxer could not read whole, and the failed reads. Known from the pass alone, so the same on every
  // open whatever has been decoded since; data read whole that a decoder then refuses is not counted.
  int64_t DamagedPackets(int video, int audio) const;
};

// done and total bytes of the file, as the pass goes.
using IndexProgressFunction = std::function<void(int64_t done, int64_t total)>;

// The index of a file, from one pass over its packets from where the file stands, the codecs' parsers
// reading them where the container does not say enough (packet_parsers.h). A packet the demuxer cannot
// read is counted and passed over; the pass ends at the end of the file, or where the demuxer can read
// nothing further.
PacketIndex ScanPackets(MediaFile& file, const IndexProgressFunction& progress = {});

// The index of a freshly opened file: by ScanPackets, except where the container's own tables hold
// every packet of every stream (MP4 and MOV without fragments): there the pass reads none of the
// packets' bytes.
PacketIndex IndexPackets(MediaFile& file, const IndexProgressFunction& progress = {});

}  // namespace frameserve
