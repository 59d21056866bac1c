#include "frameserver/sync/beep_finder.h"

#include <algorithm>
#include <cmath>

#include "host/formats.h"

namespace frameserve {
namespace {

constexpr double kQuietSeconds = 0.1;
constexpr double kRiseSeconds = 0.02;
constexpr double kPeakSeconds = 0.03;
constexpr double kRise = 4;          // 12 dB over the look back
constexpr double kLeastLevel = 0.01;  // -40 dBFS: quieter bursts are noise

int64_t Samples(double seconds, int rate) { return std::max<int64_t>(1, std::llround(seconds * rate)); }

}  // namespace

BeepFinder::BeepFinder(const VideoInfo& vi, int64_t first)
    : channel_level_(ChannelLevelOf(vi.sample_type)),
      channels_(vi.nchannels),
      width_(SampleWidth(vi.sample_type)),
      quiet_span_(Samples(kQuietSeconds, vi.audio_samples_per_second)),
      rise_span_(Samples(kRiseSeconds, vi.audio_samples_per_second)),
      peak_span_(Samples(kPeakSeconds, vi.audio_samples_per_second)),
      first_onset_(first + quiet_span_),
      position_(first) {}

void BeepFinder::Add(const uint8_t* samples, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    double level = 0;
    for (int c = 0; c < channels_; ++c, samples += width_) level = std::max(level, std::abs(channel_level_(samples)));
    Take(level);
  }
}

void BeepFinder::Take(double level) {
  if (in_burst_) {
    burst_.push_back(level);
    if (position_ - gate_ + 1 >= peak_span_) Close();
  } else if (position_ >= first_onset_ && level >= kLeastLevel &&
             level > kRise * (loudest_.empty() ? 0.0 : loudest_.front().level)) {
    // The onset is looked for in the rise span too: a burst that began before its look back was
    // complete has reached half its peak there.
    in_burst_ = true;
    gate_ = position_;
    burst_start_ = position_ - static_cast<int64_t>(rising_.size());
    burst_.assign(rising_.begin(), rising_.end());
    burst_.push_back(level);
  }
  // The look back of the next sample: from quiet_span before it to rise_span before it.
  rising_.push_back(level);
  if (static_cast<int64_t>(rising_.size()) > rise_span_) {
    const Level leaving{position_ - rise_span_, rising_.front()};
    rising_.pop_front();
    while (!loudest_.empty() && loudest_.back().level <= leaving.level) loudest_.pop_back();
    loudest_.push_back(leaving);
  }
  ++position_;
  while (!loudest_.empty() && loudest_.front().position < position_ - quiet_span_) loudest_.pop_front();
}

void BeepFinder::Close() {
  const double half = *std::max_element(burst_.begin(), burst_.end()) / 2;
  const auto onset = std::find_if(burst_.begin(), burst_.end(), [half](double level) { return level >= half; });
  const int64_t at = burst_start_ + (onset - burst_.begin());
  if (at >= first_onset_) onsets_.push_back(at);
  in_burst_ = false;
}

void BeepFinder::Finish() {
  if (in_burst_) Close();
}

}  // namespace frameserve
