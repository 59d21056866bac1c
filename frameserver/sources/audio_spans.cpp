#include "frameserver/sources/audio_spans.h"

#include <algorithm>

#include "frameserver/sources/packet_parsers.h"

namespace frameserve {

AudioSpans::AudioSpans(const std::vector<int64_t>& counts, int64_t lead, int64_t tail) : lead_(lead) {
  starts_.reserve(counts.size() + 1);
  for (const int64_t count : counts) starts_.push_back(starts_.back() + count);
  length_ = std::max<int64_t>(starts_.back() - lead - tail, 0);
}

int64_t AudioSpans::PacketAt(int64_t sample) const {
  // The last packet starting at or before the sample: packets with no samples share their start with
  // the one after them.
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), sample + lead_);
  return std::clamp<int64_t>(after - starts_.begin() - 1, 0, static_cast<int64_t>(starts_.size()) - 2);
}

namespace {

std::vector<int64_t> CountsFromDurations(const IndexedStream& stream, int rate) {
  const AVRational base = stream.time_base;
  // A tick of the time base no longer than a sample: a duration rounded to ticks still names its count.
  if (!TicksCountSamples(base, rate)) return {};
  const std::vector<IndexedPacket>& packets = stream.packets;
  std::vector<int64_t> counts(packets.size());
  for (size_t i = 0; i < packets.size(); ++i) {
    int64_t ticks = packets[i].duration;
    const bool timed = i + 1 < packets.size() && packets[i].pts != AV_NOPTS_VALUE && packets[i + 1].pts != AV_NOPTS_VALUE;
    if (ticks <= 0 && timed) ticks = packets[i + 1].pts - packets[i].pts;
    // The last packet's samples are counted by decoding it.
    if (ticks <= 0 && i + 1 < packets.size()) return {};
    counts[i] = av_rescale_q_rnd(std::max<int64_t>(ticks, 0), base, AVRational{1, rate}, AV_ROUND_NEAR_INF);
  }
  return counts;
}

}  // namespace

std::vector<int64_t> CountsFromIndex(const IndexedStream& stream, int rate) {
  std::vector<int64_t> counts = CountsFromDurations(stream, rate);
  if (!counts.empty()) return counts;
  for (const IndexedPacket& packet : stream.packets) {
    if (packet.samples < 0) return {};
    counts.push_back(packet.samples);
  }
  return counts;
}

}  // namespace frameserve
