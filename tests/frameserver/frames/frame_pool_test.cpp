/*
 * Checks the pool that hands out video frames: plane sizes and pitches for planar and packed
 * formats, the requested alignment, reuse of released buffers, the limit on spare buffers kept
 * after a burst, and refusal of impossible geometry. Frames are held through PVideoFrame handles.
 * The pool's FramesInUse, Allocations and Buffers counters show whether a buffer was made anew or
 * reused.
 */
#include "frameserver/frames/frame_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frameserver/env/errors.h"
#include "tests/support/scripted_clip.h"

namespace {

using frameserve::FramePool;
using test_support::Video;

TEST(FramePool, PlanarGeometryAndAlignment) {
  FramePool pool;
  // 170x99 at alignment 16: the 4:2:0 chroma planes are 85 wide and 50 high, and every plane's
  // pitch and start are multiples of 16.
  const PVideoFrame frame = pool.NewFrame(Video(170, 99, kPixelTypeYV12), 16);
  EXPECT_TRUE(frame->IsWritable());
  EXPECT_EQ(frame->GetRowSize(), 170);
  EXPECT_EQ(frame->GetHeight(), 99);
  EXPECT_EQ(frame->GetPitch() % 16, 0);
  EXPECT_EQ(frame->GetRowSize(kPlaneU), 85);
  EXPECT_EQ(frame->GetHeight(kPlaneV), 50);  // an odd height's last row has chroma of its own
  EXPECT_EQ(frame->GetPitch(kPlaneU) % 16, 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(frame->GetReadPtr()) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(frame->GetReadPtr(kPlaneU)) % 16, 0u);
  // The planes do not overlap.
  EXPECT_GE(frame->GetReadPtr(kPlaneU), frame->GetReadPtr() + frame->GetPitch() * 99);
  EXPECT_GE(frame->GetReadPtr(kPlaneV), frame->GetReadPtr(kPlaneU) + frame->GetPitch(kPlaneU) * 50);
}

TEST(FramePool, PackedFormatsHaveNoChroma) {
  FramePool pool;
  const PVideoFrame yuy2 = pool.NewFrame(Video(33, 4, kPixelTypeYUY2), 16);
  // YUY2 packs two bytes a pixel in one plane: 33 pixels are 66 bytes, rounded up to a pitch of
  // 80, the next multiple of 16.
  EXPECT_EQ(yuy2->GetRowSize(), 66);
  EXPECT_EQ(yuy2->GetPitch(), 80);
  EXPECT_EQ(yuy2->GetRowSize(kPlaneU), 0);
  const PVideoFrame rgb = pool.NewFrame(Video(5, 4, kPixelTypeRGB32), 16);
  // Four bytes a pixel: 5 x 4 = 20.
  EXPECT_EQ(rgb->GetRowSize(), 20);
}

TEST(FramePool, ReleasedFramesAreRecycled) {
  FramePool pool;
  const VideoInfo small = Video(64, 32, kPixelTypeYV12), large = Video(64, 48, kPixelTypeYV12);
  // a and b are released at the end of each pass, so from the second pass on each size reuses its
  // buffer: two allocations in all.
  for (int i = 0; i < 10; ++i) {
    PVideoFrame a = pool.NewFrame(small, 16);
    PVideoFrame b = pool.NewFrame(large, 16);
    EXPECT_EQ(pool.FramesInUse(), 2u);
  }
  EXPECT_EQ(pool.Allocations(), 2u);
  EXPECT_EQ(pool.FramesInUse(), 0u);
}

// Many frames held at once leave only a few spare buffers behind once they are released.
TEST(FramePool, KeepsOnlyAFewSpareBuffers) {
  FramePool pool;
  const VideoInfo vi = Video(64, 32, kPixelTypeYV12);
  {
    std::vector<PVideoFrame> burst;
    for (int i = 0; i < 20; ++i) burst.push_back(pool.NewFrame(vi, 16));
    EXPECT_EQ(pool.Buffers(), 20u);
  }
  const PVideoFrame next = pool.NewFrame(vi, 16);
  // Buffers counts the frame now held plus the kSpareBuffers left after the other released buffers
  // were dropped.
  EXPECT_EQ(pool.Buffers(), 1 + FramePool::kSpareBuffers);
  EXPECT_EQ(pool.Allocations(), 20u);  // the frame came from a spare
  EXPECT_EQ(pool.FramesInUse(), 1u);
}

TEST(FramePool, HeldFramesAreNeverHandedOutAgain) {
  FramePool pool;
  const PVideoFrame held = pool.NewFrame(Video(16, 16, kPixelTypeYV12), 16);
  const PVideoFrame other = pool.NewFrame(Video(16, 16, kPixelTypeYV12), 16);
  // Frames held at once get distinct buffers, and a frame referred to by one handle only is
  // writable.
  EXPECT_NE(held->Buffer(), other->Buffer());
  EXPECT_TRUE(other->IsWritable());
}

TEST(FramePool, AbsurdGeometryIsAnError) {
  FramePool pool;
  // A huge frame and a negative width each throw instead of returning a frame.
  EXPECT_THROW(pool.NewFrame(Video(100000, 100000, kPixelTypeYV12), 16), frameserve::Error);
  EXPECT_THROW(pool.NewFrame(Video(-4, 16, kPixelTypeYV12), 16), frameserve::Error);
}

}  // namespace
