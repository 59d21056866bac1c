// What serving pictures in a viewer's order costs the decoder: a jump decodes from the keyframe before
// it once, and the steps back after the first are served from the pictures kept on the way.
#include "frameserver/sources/frame_seeker.h"

#include <gtest/gtest.h>

#include "frameserver/sources/media_file.h"
#include "tests/frameserver/sources/media_files.h"

namespace {

using frameserve::FrameSeeker;

TEST(FrameSeeker, StepsBackAfterTheFirstAreServedFromThePicturesKept) {
  // One keyframe at picture 0 and B-frames: every picture from 0 to 69 is decoded to reach 69.
  frameserve::MediaFile file(test_support::MediaPath("long_gop.mp4"));
  const frameserve::PacketIndex index = frameserve::IndexPackets(file);
  FrameSeeker seeker(file, index.streams[0], int64_t{64} << 20);
  ASSERT_EQ(seeker.Count(), 80);
  seeker.Picture(69);
  const int64_t to_reach = seeker.Decoded();
  EXPECT_GE(to_reach, 70);
  for (int n = 68; n >= 40; --n) seeker.Picture(n);
  EXPECT_EQ(seeker.Decoded(), to_reach) << "a step back decoded again";
  // A jump forward goes on from where decoding stands; a jump back costs one decode from the keyframe.
  seeker.Picture(75);
  EXPECT_LE(seeker.Decoded(), to_reach + 10);
  const int64_t before_jump = seeker.Decoded();
  seeker.Picture(20);
  EXPECT_LE(seeker.Decoded() - before_jump, 21 + 4);  // 0..20, and the few the decoder holds back

  // With no room to keep pictures, every step back is a decode from the keyframe.
  FrameSeeker forgetful(file, index.streams[0], 0);
  forgetful.Picture(69);
  const int64_t first = forgetful.Decoded();
  forgetful.Picture(68);
  EXPECT_GE(forgetful.Decoded() - first, 69);
}

}  // namespace
