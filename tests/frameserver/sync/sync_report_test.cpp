/*
 * Checks that PairEvents pairs each beep, given as a sample position, with the flash frame nearest
 * it in time and sums up the offsets. It also checks that NearestEvent finds an event by picture
 * time, and that SyncJson and SyncText render a report. kClip runs at 25 fps with 1000 Hz sound,
 * so a sample count reads as milliseconds and a frame is 40 of them. Figures that cannot be known
 * stay empty optionals and are written as null in the JSON.
 */
#include "frameserver/sync/sync_report.h"

#include <gtest/gtest.h>

#include <vector>

#include "frameserver/sync/sync_text.h"
#include "tests/support/scripted_clip.h"

namespace {

using frameserve::PairEvents;
using frameserve::SyncReport;

// 25 fps and 1000 Hz: a frame is 40 samples.
const VideoInfo kClip = test_support::WithAudio(test_support::Video(16, 8, kPixelTypeYV12, 1000), 1000);

TEST(PairEvents, EachBeepTakesTheNearestFlash) {
  const std::vector<int> flashes = {25, 50, 75};
  // 1.037 s; 1.5 s, as near 25 as 50; 1.52 s; 2.92 s; 9 s, far past the last flash.
  const SyncReport r = PairEvents(kClip, flashes, std::vector<int64_t>{1037, 1500, 1520, 2920, 9000});
  ASSERT_EQ(r.events.size(), 5u);
  const std::vector<int> frames = {r.events[0].frame, r.events[1].frame, r.events[2].frame, r.events[3].frame,
                                   r.events[4].frame};
  // 1500 is 500 ms from both 25 and 50 and goes to the earlier flash; 9000 still pairs with 75,
  // whatever the distance.
  EXPECT_EQ(frames, (std::vector<int>{25, 25, 50, 75, 75}));
  EXPECT_DOUBLE_EQ(r.events[0].picture_time, 1.0);
  EXPECT_DOUBLE_EQ(r.events[0].sound_time, 1.037);
  EXPECT_NEAR(r.events[0].offset_ms, 37, 1e-9);
  // 37 ms over 40 ms a frame is 0.925 frames.
  EXPECT_NEAR(r.events[0].offset_frames, 37.0 / 40, 1e-9);
  // 2920 against frame 75 at 3 s: the sound is 80 ms early.
  EXPECT_NEAR(r.events[3].offset_ms, -80, 1e-9);
  // Flashes and beeps count what was found, paired or not.
  EXPECT_EQ(r.flashes, 3);
  EXPECT_EQ(r.beeps, 5);
}

// Least squares over (1, 10), (2, 20), (3, −30), (4, 40): the means are 2.5 s and 10 ms, and the
// sum of products, 20, over the sum of squares, 5, gives a slope of 4 ms/s, or 240 ms per minute.
TEST(PairEvents, SumsUpMedianWorstAndDrift) {
  // Offsets 10, 20, -30, 40 ms at 1, 2, 3, 4 s.
  const SyncReport r = PairEvents(kClip, std::vector<int>{25, 50, 75, 100}, std::vector<int64_t>{1010, 2020, 2970, 4040});
  // The sorted offsets are −30, 10, 20, 40, so the median is the mean of the middle two, 15.
  EXPECT_NEAR(*r.median_offset_ms, 15, 1e-9);
  // Worst is the offset largest in magnitude, kept with its sign, as −50 below shows.
  EXPECT_NEAR(*r.worst_offset_ms, 40, 1e-9);
  // Slope of the least-squares line: 4 ms per second.
  EXPECT_NEAR(*r.drift_ms_per_minute, 240, 1e-6);

  const SyncReport early = PairEvents(kClip, std::vector<int>{25, 50, 75}, std::vector<int64_t>{990, 1950, 3010});
  // The offsets are −10, −50 and 10: the median is the middle one, and the worst keeps its minus
  // sign.
  EXPECT_NEAR(*early.median_offset_ms, -10, 1e-9);
  EXPECT_NEAR(*early.worst_offset_ms, -50, 1e-9);
}

TEST(PairEvents, SaysNothingItCannotKnow) {
  // Without flashes no beep is paired, yet beeps still counts the one found.
  const SyncReport none = PairEvents(kClip, std::vector<int>{}, std::vector<int64_t>{1000});
  EXPECT_TRUE(none.events.empty());
  EXPECT_FALSE(none.median_offset_ms || none.worst_offset_ms || none.drift_ms_per_minute);
  EXPECT_EQ(none.beeps, 1);
  // One picture time is no line.
  const SyncReport one = PairEvents(kClip, std::vector<int>{25}, std::vector<int64_t>{1010, 1020});
  EXPECT_EQ(one.events.size(), 2u);
  // Both beeps pair with frame 25, giving offsets 10 and 20 and a median of 15; with a single
  // picture time the drift line has no slope.
  EXPECT_NEAR(*one.median_offset_ms, 15, 1e-9);
  EXPECT_FALSE(one.drift_ms_per_minute);
}

TEST(NearestEvent, ByPictureTime) {
  const SyncReport r = PairEvents(kClip, std::vector<int>{25, 75}, std::vector<int64_t>{1010, 3020});
  // The events are at 1 s and 3 s; at 2 s, equally near both, the earlier is taken, and an empty
  // report gives nullptr.
  EXPECT_EQ(frameserve::NearestEvent(r, 0)->frame, 25);
  EXPECT_EQ(frameserve::NearestEvent(r, 2)->frame, 25);
  EXPECT_EQ(frameserve::NearestEvent(r, 2.01)->frame, 75);
  EXPECT_EQ(frameserve::NearestEvent(SyncReport{}, 2), nullptr);
}

TEST(SyncText, JsonHasTheKeysAndNullsForWhatIsUnknown) {
  const SyncReport r = PairEvents(kClip, std::vector<int>{25, 50}, std::vector<int64_t>{1038, 2034});
  // Offsets of 38 and 34 ms at 1 s and 2 s give a median of 36, a worst of 38, and a drift of −4
  // ms/s, or −240 per minute. Times carry six decimals, milliseconds and frames three.
  EXPECT_EQ(frameserve::SyncJson(r),
            "{\"events\": [{\"frame\": 25, \"picture_time\": 1.000000, \"sound_time\": 1.038000, \"offset_ms\": 38.000, "
            "\"offset_frames\": 0.950}, {\"frame\": 50, \"picture_time\": 2.000000, \"sound_time\": 2.034000, "
            "\"offset_ms\": 34.000, \"offset_frames\": 0.850}], \"median_offset_ms\": 36.000, \"worst_offset_ms\": 38.000, "
            "\"drift_ms_per_minute\": -240.000}\n");
  // An empty report has no events and null for each sum.
  EXPECT_EQ(frameserve::SyncJson(SyncReport{}),
            "{\"events\": [], \"median_offset_ms\": null, \"worst_offset_ms\": null, \"drift_ms_per_minute\": null}\n");
}

TEST(SyncText, LinesForAPerson) {
  const SyncReport r = PairEvents(kClip, std::vector<int>{25, 50}, std::vector<int64_t>{1038, 2034});
  // Figures are signed with two decimals and times read as h:mm:ss.mmm; the median of 36 ms is
  // 0.90 frames.
  EXPECT_EQ(frameserve::SyncText(r),
            "2 events (offset: sound time less picture time; positive means the sound is late)\n"
            "frame       picture        sound          offset\n"
            "25          0:00:01.000    0:00:01.038    +38.00 ms (+0.95 frames)\n"
            "50          0:00:02.000    0:00:02.034    +34.00 ms (+0.85 frames)\n"
            "median offset: +36.00 ms (+0.90 frames)\n"
            "worst offset:  +38.00 ms (+0.95 frames)\n"
            "drift:         -240.00 ms per minute\n");
  // With no events the line still counts what was found: one flash and no beeps.
  EXPECT_EQ(frameserve::SyncText(PairEvents(kClip, std::vector<int>{25}, std::vector<int64_t>{})),
            "no events: 1 flash and 0 beeps found; an event is a beep and the flash nearest it\n");
}

}  // namespace
