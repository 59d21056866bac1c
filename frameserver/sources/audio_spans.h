// Where each packet's samples lie in the stream as ffmpeg's straight decode gives it. That decode is the
// samples the decoder makes of every packet, one packet after the other ("raw" samples), less the lead
// ffmpeg skips at the start (encoder delay, priming, Opus pre-skip, a first Vorbis packet) and the
// padding it drops at the end.
#pragma once

#include <cstdint>
#include <vector>

#include "frameserver/sources/packet_index.h"

namespace frameserve {

class AudioSpans {
 public:
  AudioSpans() = default;
  // counts: each packet's raw samples; lead, tail: raw samples skipped at the start and dropped at the end.
  AudioSpans(const std::vector<int64_t>& counts, int64_t lead, int64_t tail);

  int64_t Samples() const { return length_; }
  // Stream sample of the packet's first raw sample: negative inside the lead.
  int64_t First(int64_t packet) const { return starts_[static_cast<size_t>(packet)] - lead_; }
  int64_t Count(int64_t packet) const {
    return starts_[static_cast<size_t>(packet) + 1] - starts_[static_cast<size_t>(packet)];
  }
  // The packet whose samples hold stream sample (0 <= sample < Samples()).
  int64_t PacketAt(int64_t sample) const;

 private:
  std::vector<int64_t> starts_ = {0};  // raw first sample of each packet, then the end of the last
  int64_t lead_ = 0;
  int64_t length_ = 0;
};

// Each packet's raw samples as the index tells them: from its duration, where the stream's time base
// counts single samples and every packet but the last says how long it lasts (by its duration or the
// next one's timestamp); else as the codec's parser counted them in the index pass. Empty where neither
// tells every packet's.
std::vector<int64_t> CountsFromIndex(const IndexedStream& stream, int rate);

}  // namespace frameserve
