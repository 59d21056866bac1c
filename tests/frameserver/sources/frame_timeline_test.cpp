#include "frameserver/sources/frame_timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using frameserve::FrameTimeline;
using frameserve::PlanFrames;
using frameserve::Rate;

// count frames at the given rate from start on, each time rounded down to the millisecond as a
// millisecond time base keeps it.
std::vector<double> Frames(int count, double fps, double start = 0) {
  std::vector<double> times;
  for (int n = 0; n < count; ++n) times.push_back(std::floor((start + n / fps) * 1000) / 1000);
  return times;
}

std::vector<double> Join(std::vector<double> a, const std::vector<double>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(FrameTimeline, ServesTheRateTheFileAndTheUserSay) {
  // 1 s at 15 fps, then 1 s at 30 fps.
  const std::vector<double> variable = Join(Frames(15, 15), Frames(30, 30, 1));
  struct Case {
    std::string name;
    std::vector<double> times;
    Rate nominal;
    std::optional<Rate> requested;
    Rate rate;
    bool is_variable;
    int frames;
    std::vector<int> first_sources;  // empty: passes through
  };
  const std::vector<Case> cases = {
      {"constant rate passes through", Frames(50, 25), {25, 1}, {}, {25, 1}, false, 50, {}},
      {"NTSC in milliseconds passes through", Frames(60, 30000.0 / 1001), {30000, 1001}, {}, {30000, 1001}, false, 60, {}},
      {"the nominal rate of a variable file", variable, {30, 1}, {}, {30, 1}, true, 60, {0, 0, 1, 1, 2, 2}},
      {"no nominal rate: the highest reached", variable, {0, 0}, {}, {30, 1}, true, 60, {0, 0, 1, 1, 2, 2}},
      {"a time base is no frame rate", variable, {90000, 1}, {}, {30, 1}, true, 60, {0, 0, 1, 1, 2, 2}},
      {"a chosen rate drops frames", Frames(50, 25), {25, 1}, Rate{10, 1}, {10, 1}, false, 20, {0, 2, 5, 7, 10}},
      {"a chosen rate of the file's own passes through", Frames(50, 25), {25, 1}, Rate{25, 1}, {25, 1}, false, 50, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FrameTimeline plan = PlanFrames(c.times, c.nominal, c.requested);
    EXPECT_EQ(plan.rate.num, c.rate.num);
    EXPECT_EQ(plan.rate.den, c.rate.den);
    EXPECT_EQ(plan.variable, c.is_variable);
    EXPECT_EQ(plan.num_frames, c.frames);
    EXPECT_EQ(plan.PassesThrough(), c.first_sources.empty());
    for (size_t n = 0; n < c.first_sources.size(); ++n) EXPECT_EQ(plan.SourceFrame(static_cast<int>(n)), c.first_sources[n]) << n;
  }
}

TEST(FrameTimeline, EachFrameShowsWhatIsOnScreenAtItsMoment) {
  const std::vector<double> times = Join(Frames(15, 15), Frames(30, 30, 1));
  const FrameTimeline plan = PlanFrames(times, {30, 1}, {});
  for (int n = 0; n < plan.num_frames; ++n) {
    const double t = n / 30.0;
    const int shown = plan.SourceFrame(n);
    EXPECT_LE(times[static_cast<size_t>(shown)], t + 0.001) << n;
    if (static_cast<size_t>(shown) + 1 < times.size()) {
      EXPECT_GT(times[static_cast<size_t>(shown) + 1], t + 0.001) << n;
    }
  }
  EXPECT_EQ(plan.SourceFrame(30), 15);  // the first frame of the faster half, at 1 s
  // A rate far above the file's: a million frames a second over 2 s, each still found.
  const FrameTimeline fast = PlanFrames(times, {30, 1}, Rate{1000000, 1});
  EXPECT_EQ(fast.num_frames, 1999000);  // to 1.999 s: the last frame lasts as long as the one before
  EXPECT_EQ(fast.SourceFrame(fast.num_frames - 1), 44);
  EXPECT_EQ(fast.SourceFrame(1000000), 15);
}

}  // namespace
