/*
 * Checks the progress line: rate is frames over seconds, time left is the remaining frames at that
 * rate, and at zero seconds only the count shows.
 */
#include "frameserver/cli/progress.h"

#include <gtest/gtest.h>

namespace {

TEST(Progress, FramesRateAndTimeLeft) {
  EXPECT_EQ(frameserve::FormatProgress(0, 250, 0), "frame 0 of 250 (0%)");
  EXPECT_EQ(frameserve::FormatProgress(100, 250, 2), "frame 100 of 250 (40%), 50.0 fps, 0:00:03 left");
  EXPECT_EQ(frameserve::FormatProgress(250, 250, 5), "frame 250 of 250 (100%), 50.0 fps, 0:00:00 left");
  EXPECT_EQ(frameserve::FormatProgress(1, 100000, 1), "frame 1 of 100000 (0%), 1.0 fps, 27:46:39 left");
}

}  // namespace
