#include "frameserver/sources/packet_index.h"

#include <memory>
#include <new>

extern "C" {
#include <libavcodec/packet.h>
}

namespace frameserve {
namespace {

struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

bool Indexed(AVMediaType type) { return type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO; }

}  // namespace

const IndexedStream* PacketIndex::Find(int stream) const {
  for (const IndexedStream& s : streams)
    if (s.stream == stream) return &s;
  return nullptr;
}

PacketIndex ScanPackets(AVFormatContext& input) {
  PacketIndex index;
  std::vector<int> slot(input.nb_streams, -1);  // stream index -> position in index.streams
  for (unsigned i = 0; i < input.nb_streams; ++i) {
    const AVStream& stream = *input.streams[i];
    if (!Indexed(stream.codecpar->codec_type)) continue;
    slot[i] = static_cast<int>(index.streams.size());
    index.streams.push_back({static_cast<int>(i), stream.codecpar->codec_type, stream.time_base, {}});
  }
  const std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  if (!packet) throw std::bad_alloc();
  while (av_read_frame(&input, packet.get()) >= 0) {
    const auto stream = static_cast<unsigned>(packet->stream_index);
    // A stream the demuxer finds only now (MPEG-TS, MPEG-PS) was not there to choose at open.
    if (stream < slot.size() && slot[stream] >= 0) {
      index.streams[static_cast<size_t>(slot[stream])].packets.push_back(
          {packet->pts, packet->dts, packet->pos, packet->duration, (packet->flags & AV_PKT_FLAG_KEY) != 0});
    }
    av_packet_unref(packet.get());
  }
  return index;
}

}  // namespace frameserve
