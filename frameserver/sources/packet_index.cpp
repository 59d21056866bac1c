#include "frameserver/sources/packet_index.h"

#include <cstring>
#include <memory>

#include "frameserver/av/av_handles.h"
#include "frameserver/sources/media_file.h"
#include "frameserver/sources/packet_parsers.h"

namespace frameserve {
namespace {

bool Indexed(AVMediaType type) { return type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO; }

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

// hollow: the file hands the demuxer zeros for the packets' bytes, so no parser reads them.
PacketIndex Pass(MediaFile& file, bool hollow, const IndexProgressFunction& progress) {
  AVFormatContext& input = file.Format();
  PacketIndex index;
  std::vector<int> slot(input.nb_streams, -1);  // stream index -> position in index.streams
  std::vector<std::unique_ptr<PacketParser>> parsers;
  for (unsigned i = 0; i < input.nb_streams; ++i) {
    const AVStream& stream = *input.streams[i];
    if (!Indexed(stream.codecpar->codec_type)) continue;
    slot[i] = static_cast<int>(index.streams.size());
    index.streams.push_back({static_cast<int>(i), stream.codecpar->codec_type, stream.time_base, {}, {}});
    parsers.push_back(hollow ? nullptr : PacketParser::For(stream));
  }
  const AvPtr<AVPacket> packet = NewPacket();
  const int64_t total = avio_size(input.pb);
  while (file.NextPacket(packet.get(), &index.failed_reads)) {
    const auto stream = static_cast<unsigned>(packet->stream_index);
    // A stream the demuxer finds only now (MPEG-TS, MPEG-PS) was not there to choose at open.
    if (stream < slot.size() && slot[stream] >= 0) {
      const bool damaged = (packet->flags & AV_PKT_FLAG_CORRUPT) != 0;
      const auto s = static_cast<size_t>(slot[stream]);
      IndexedPacket& indexed = index.streams[s].packets.emplace_back(IndexedPacket{
          packet->pts, packet->dts, packet->pos, packet->duration, -1, (packet->flags & AV_PKT_FLAG_KEY) != 0, damaged});
      if (parsers[s]) parsers[s]->Read(*packet, indexed);
    }
    if (progress && total > 0 && packet->pos >= 0) progress(packet->pos, total);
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

// Whether the pass met each stream's packets as the tables list them. A demuxer that runs a codec's
// parser over a stream's packets (MP3 or AC-3 in MP4, for one) joins and drops the zeros it is handed
// in their place, and then only the bytes themselves tell the packets.
bool PacketsAreTheTables(const AVFormatContext& input, const PacketIndex& index) {
  for (const IndexedStream& stream : index.streams) {
    AVStream* av = input.streams[stream.stream];
    if (avformat_index_get_entries_count(av) != static_cast<int>(stream.packets.size())) return false;
    for (size_t i = 0; i < stream.packets.size(); ++i) {
      const AVIndexEntry* entry = avformat_index_get_entry(av, static_cast<int>(i));
      if (!entry || entry->timestamp != stream.packets[i].dts) return false;
    }
  }
  return true;
}

}  // namespace

const IndexedStream* PacketIndex::Find(int stream) const {
  for (const IndexedStream& s : streams)
    if (s.stream == stream) return &s;
  return nullptr;
}

IndexedStream* PacketIndex::Find(int stream) {
  return const_cast<IndexedStream*>(static_cast<const PacketIndex&>(*this).Find(stream));
}

int64_t PacketIndex::DamagedPackets(int video, int audio) const {
  int64_t damaged = failed_reads;
  for (const int served : {video, audio})
    if (const IndexedStream* stream = served >= 0 ? Find(served) : nullptr)
      for (const IndexedPacket& p : stream->packets) damaged += p.damaged;
  return damaged;
}

PacketIndex ScanPackets(MediaFile& file, const IndexProgressFunction& progress) { return Pass(file, false, progress); }

PacketIndex IndexPackets(MediaFile& file, const IndexProgressFunction& progress) {
  if (!TablesHoldEveryPacket(file.Format())) return ScanPackets(file, progress);
  file.SetHollow(true);
  PacketIndex index;
  try {
    index = Pass(file, true, {});
  } catch (...) {
    file.SetHollow(false);
    throw;
  }
  file.SetHollow(false);
  if (!PacketsAreTheTables(file.Format(), index)) return ScanPackets(*MediaFile::Again(file), progress);
  TakeKeysFromTables(file.Format(), index);
  return index;
}

}  // namespace frameserve
