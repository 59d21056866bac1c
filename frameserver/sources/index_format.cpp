/*
 * Writes a PacketIndex as raw fixed-width fields in the machine's byte order, and reads it back.
 * EncodeIndex puts down the failed-read count and the stream count. For each stream it then writes
 * a header, a 0/1 byte followed by the audio ends when that byte is 1, a packet count, and 41
 * bytes per packet. DecodeIndex walks the same order with Reader, which refuses any field that
 * runs past the end. It also rejects a type other than video or audio, an ends byte above 1, a
 * packet count the remaining bytes cannot hold, and bytes left over at the end.
 */
#include "frameserver/sources/index_format.h"

#include <cstring>

namespace frameserve {
namespace {

// Little-endian, as every machine that builds the tool stores them; an index is read back only on the
// machine that wrote it.
template <typename T>
void Put(std::string& out, T value) {
  // T alone fixes the width written, so callers name it or pass a variable already of the intended
  // type.
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  template <typename T>
  bool Get(T& value) {
    // A field longer than what remains fails without consuming anything, so each Get reads a whole
    // field or none.
    if (bytes_.size() < sizeof value) return false;
    std::memcpy(&value, bytes_.data(), sizeof value);
    bytes_.remove_prefix(sizeof value);
    return true;
  }
  size_t Left() const { return bytes_.size(); }

 private:
  std::string_view bytes_;
};

constexpr uint8_t kKey = 1, kDamaged = 2, kSecondField = 4;
// pts, dts, pos, duration and samples at 8 bytes each, plus one flags byte: 41 bytes per packet.
constexpr size_t kPacketBytes = 5 * sizeof(int64_t) + 1;

}  // namespace

std::string EncodeIndex(const PacketIndex& index) {
  std::string out;
  Put<int64_t>(out, index.failed_reads);
  Put<uint32_t>(out, static_cast<uint32_t>(index.streams.size()));
  for (const IndexedStream& stream : index.streams) {
    Put<int32_t>(out, stream.stream);
    Put<int32_t>(out, stream.type);
    Put<int32_t>(out, stream.time_base.num);
    Put<int32_t>(out, stream.time_base.den);
    Put<uint8_t>(out, stream.ends.has_value());
    if (const std::optional<AudioEnds>& e = stream.ends) {
      // The loop variable's type sets the width: four 4-byte fields here, then two 8-byte ones.
      for (const int32_t field : {e->rate, e->channels, e->format, e->bits}) Put(out, field);
      for (const int64_t field : {e->lead, e->tail}) Put(out, field);
    }
    Put<uint64_t>(out, stream.packets.size());
    for (const IndexedPacket& p : stream.packets) {
      for (const int64_t field : {p.pts, p.dts, p.pos, p.duration, p.samples}) Put(out, field);
      Put<uint8_t>(out, static_cast<uint8_t>((p.key ? kKey : 0) | (p.damaged ? kDamaged : 0) |
                                             (p.second_field ? kSecondField : 0)));
    }
  }
  return out;
}

std::optional<PacketIndex> DecodeIndex(std::string_view bytes) {
  Reader in(bytes);
  PacketIndex index;
  uint32_t streams = 0;
  if (!in.Get(index.failed_reads) || !in.Get(streams)) return std::nullopt;
  for (uint32_t s = 0; s < streams; ++s) {
    IndexedStream stream;
    int32_t type = 0;
    uint8_t has_ends = 0;
    uint64_t count = 0;
    if (!in.Get(stream.stream) || !in.Get(type) || !in.Get(stream.time_base.num) || !in.Get(stream.time_base.den) ||
        !in.Get(has_ends) || has_ends > 1)
      return std::nullopt;
    if (has_ends) {
      AudioEnds& e = stream.ends.emplace();
      if (!in.Get(e.rate) || !in.Get(e.channels) || !in.Get(e.format) || !in.Get(e.bits) || !in.Get(e.lead) ||
          !in.Get(e.tail))
        return std::nullopt;
    }
    // Checked before resize, so a damaged count cannot allocate past the data: with 100 bytes
    // left, at most 100 / 41 = 2 packets pass. This check also ensures every read in the loop
    // below succeeds, which is why their results go unchecked.
    if (!in.Get(count) || count > in.Left() / kPacketBytes) return std::nullopt;
    if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) return std::nullopt;
    stream.type = static_cast<AVMediaType>(type);
    stream.packets.resize(count);
    for (IndexedPacket& p : stream.packets) {
      uint8_t flags = 0;
      in.Get(p.pts), in.Get(p.dts), in.Get(p.pos), in.Get(p.duration), in.Get(p.samples), in.Get(flags);
      p.key = flags & kKey;
      p.damaged = flags & kDamaged;
      p.second_field = flags & kSecondField;
    }
    index.streams.push_back(std::move(stream));
  }
  // Bytes after the last stream mean the payload is not exactly one index.
  if (in.Left() != 0) return std::nullopt;
  return index;
}

}  // namespace frameserve
