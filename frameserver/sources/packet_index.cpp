#include "frameserver/sources/packet_index.h"

#include <cstring>

#include "frameserver/av/av_handles.h"
#include "frameserver/sources/media_file.h"

namespace frameserve {
namespace {

bool Indexed(AVMediaType type) { return type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO; }

// Errors in a row after which the demuxer is taken to have nothing more to give.
constexpr int kErrorsInARow = 64;

// The MP4 demuxer knows every sample's place, size, decode time and composition offset from the moov
// box once the file is open, and computes each packet's times from them, never from the samples'
// bytes. Its index entries hold the decode times only, so the packets are read all the same, but
// without their payloads.
bool TablesHoldEveryPacket(const AVFormatContext& input) {
  if (!std::strstr(input.iformat->name, "mov")) return false;
  bool any = false;
  for (unsigned i = 0; i < input.nb_streams; ++i) {
    const AVStream& stream = *input.streams[i];
    if (!Indexed(stream.codecpar->codec_type)) continue;
    // A fragmented file lists only its first fragments at open.
    const int entries = avformat_index_get_entries_count(&stream);
    if (stream.nb_frames <= 0 || entries != stream.nb_frames) return false;
    any = true;
  }
  return any;
}

}  // namespace

const IndexedStream* PacketIndex::Find(int stream) const {
  for (const IndexedStream& s : streams)
    if (s.stream == stream) return &s;
  return nullptr;
}

PacketIndex ScanPackets(AVFormatContext& input, const IndexProgressFunction& progress) {
  PacketIndex index;
  std::vector<int> slot(input.nb_streams, -1);  // stream index -> position in index.streams
  for (unsigned i = 0; i < input.nb_streams; ++i) {
    const AVStream& stream = *input.streams[i];
    if (!Indexed(stream.codecpar->codec_type)) continue;
    slot[i] = static_cast<int>(index.streams.size());
    index.streams.push_back({static_cast<int>(i), stream.codecpar->codec_type, stream.time_base, {}});
  }
  const AvPtr<AVPacket> packet = NewPacket();
  const int64_t total = input.pb ? avio_size(input.pb) : -1;
  for (int errors = 0; errors < kErrorsInARow;) {
    const int read = av_read_frame(&input, packet.get());
    if (read == AVERROR_EOF || (read < 0 && input.pb && avio_feof(input.pb))) break;
    if (read < 0) {
      ++errors;
      ++index.damaged_packets;
      continue;
    }
    errors = 0;
    const auto stream = static_cast<unsigned>(packet->stream_index);
    // A stream the demuxer finds only now (MPEG-TS, MPEG-PS) was not there to choose at open.
    if (stream < slot.size() && slot[stream] >= 0) {
      const bool damaged = (packet->flags & AV_PKT_FLAG_CORRUPT) != 0;
      index.damaged_packets += damaged;
      index.streams[static_cast<size_t>(slot[stream])].packets.push_back(
          {packet->pts, packet->dts, packet->pos, packet->duration, (packet->flags & AV_PKT_FLAG_KEY) != 0, damaged});
    }
    if (progress && total > 0 && packet->pos >= 0) progress(packet->pos, total);
    av_packet_unref(packet.get());
  }
  return index;
}

// Without the samples' bytes the demuxer's parser finds no picture, so it says nothing of keyframes:
// they are the file's sync samples, which the index entries mark, one entry per packet in order.
void TakeKeysFromTables(const AVFormatContext& input, PacketIndex& index) {
  for (IndexedStream& stream : index.streams) {
    const AVStream* av = input.streams[stream.stream];
    for (size_t i = 0; i < stream.packets.size(); ++i) {
      const AVIndexEntry* entry = avformat_index_get_entry(const_cast<AVStream*>(av), static_cast<int>(i));
      stream.packets[i].key = entry && (entry->flags & AVINDEX_KEYFRAME);
    }
  }
}

PacketIndex IndexPackets(MediaFile& file, const IndexProgressFunction& progress) {
  if (!TablesHoldEveryPacket(file.Format())) return ScanPackets(file.Format(), progress);
  file.SetHollow(true);
  PacketIndex index;
  try {
    index = ScanPackets(file.Format());
  } catch (...) {
    file.SetHollow(false);
    throw;
  }
  file.SetHollow(false);
  TakeKeysFromTables(file.Format(), index);
  return index;
}

}  // namespace frameserve
