#include "frameserver/sources/frame_timeline.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace frameserve {
namespace {

// Millisecond time bases round each timestamp by up to half a millisecond.
constexpr double kTimestampSlack = 0.0006;
constexpr Rate kFallbackRate{25, 1};

double Fps(Rate rate) { return static_cast<double>(rate.num) / static_cast<double>(rate.den); }

// The rate a shortest frame duration stands for, as people write rates: a whole number or NTSC's
// N * 1000/1001 when one is near (millisecond time bases blur 30000/1001 into 33 and 34 ms), else to a
// thousandth of a frame per second.
Rate RateOfDuration(double seconds) {
  const double fps = 1.0 / seconds;
  std::optional<Rate> nearest;
  for (const Rate step : {Rate{1, 1}, Rate{1000, 1001}}) {
    const Rate candidate{std::llround(fps / Fps(step)) * step.num, step.den};
    const double error = std::abs(Fps(candidate) - fps);
    if (candidate.num > 0 && error < fps * 0.015 && (!nearest || error < std::abs(Fps(*nearest) - fps)))
      nearest = candidate;
  }
  if (nearest) return *nearest;
  const int64_t num = std::llround(fps * 1000), divisor = std::gcd(num, int64_t{1000});
  return {num / divisor, 1000 / divisor};
}

Rate HighestRate(std::span<const double> times) {
  double shortest = 0;
  for (size_t i = 1; i < times.size(); ++i) {
    const double duration = times[i] - times[i - 1];
    if (duration > kTimestampSlack && (shortest == 0 || duration < shortest)) shortest = duration;
  }
  return shortest > 0 ? RateOfDuration(shortest) : kFallbackRate;
}

// Every frame within half a frame of where the rate puts it.
bool FitsRate(std::span<const double> times, Rate rate) {
  const double fps = Fps(rate);
  for (size_t n = 0; n < times.size(); ++n)
    if (std::abs(times[n] - static_cast<double>(n) / fps) >= 0.5 / fps) return false;
  return true;
}

}  // namespace

FrameTimeline PlanFrames(std::span<const double> times, Rate nominal, std::optional<Rate> requested) {
  const Rate highest = HighestRate(times);
  // A nominal rate above any the file reaches (a field rate, a time base) is no frame rate of it; a
  // single frame reaches no rate at all, so its stream's word stands.
  const bool measured = times.size() >= 2;
  const Rate own = nominal.Known() && (!measured || Fps(nominal) <= Fps(highest) * 1.01) ? nominal : highest;
  FrameTimeline plan;
  plan.rate = requested.value_or(own);
  plan.variable = !FitsRate(times, own);
  const bool passes = !plan.variable && plan.rate.num * own.den == own.num * plan.rate.den;
  if (passes || times.size() < 2) {
    plan.num_frames = static_cast<int>(times.size());
    return plan;
  }
  // The last frame lasts as long as the one before it.
  const double end = 2 * times.back() - times[times.size() - 2];
  const double fps = Fps(plan.rate);
  const double frames = std::ceil(end * fps - 0.001);  // 90.0000001 frames' time is 90 frames
  plan.num_frames = static_cast<int>(std::clamp(frames, 1.0, double{INT32_MAX}));
  plan.times_.assign(times.begin(), times.end());
  return plan;
}

int FrameTimeline::SourceFrame(int n) const {
  if (times_.empty()) return n;
  // The frame on screen at time t: the last one shown at or before it. Found when asked, so that a
  // high rate chosen for a long file costs no table of its frames.
  const double t = static_cast<double>(n) * static_cast<double>(rate.den) / static_cast<double>(rate.num) + kTimestampSlack;
  const auto after = std::upper_bound(times_.begin(), times_.end(), t);
  return static_cast<int>(std::max<std::ptrdiff_t>(after - times_.begin() - 1, 0));
}

}  // namespace frameserve
