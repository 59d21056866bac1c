// What a codec's parser tells of each packet while the index pass reads it, where the container does
// not say: how many samples an audio packet makes where the stream's time base is too coarse to count
// them (Matroska's, AVI's and FLV's milliseconds), and whether an H.264 packet is the second field of a
// picture whose first field was the packet before (field pictures, each field a packet of its own:
// the decoder joins the two into one picture, timed by the first).
#pragma once

#include <memory>

#include "frameserver/av/av_handles.h"
#include "frameserver/sources/packet_index.h"

namespace frameserve {

class PacketParser {
 public:
  // Null when the container says all the pass needs of the stream's packets.
  static std::unique_ptr<PacketParser> For(const AVStream& stream);

  // Adds what the parser says of packet, the stream's next in decode order, to indexed.
  void Read(const AVPacket& packet, IndexedPacket& indexed);

 private:
  PacketParser(const AVStream& stream, AvPtr<AVCodecParserContext> parser);

  AvPtr<AVCodecParserContext> parser_;
  AvPtr<AVCodecContext> context_;  // what the parser reads the stream's headers into
  AvPtr<AVCodecParameters> params_;
  bool audio_;
};

// Whether one tick of a time base is no longer than a sample at rate, so that durations and timestamps
// in it count single samples.
bool TicksCountSamples(AVRational time_base, int rate);

}  // namespace frameserve
