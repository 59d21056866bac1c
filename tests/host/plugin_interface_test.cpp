/*
 * Tests the plug-in interface's counted handles, frame plane geometry and script value reads.
 * Clips, frames and buffers keep their own counts, which PClip, PVideoFrame and AVSValue raise
 * when they take a reference and drop when they let go; a move hands the reference over without
 * raising it. A frame's writability depends on both its own count and its buffer's.
 */
#include "host/plugin_interface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Does nothing but set the given flag in its destructor, so a test can see when the last handle
// lets go; the flag must outlive the clip.
struct CountedClip : IClip {
  explicit CountedClip(bool* destroyed) : destroyed(destroyed) {}
  ~CountedClip() override { *destroyed = true; }
  PVideoFrame GetFrame(int, IScriptEnvironment*) override { return {}; }
  bool GetParity(int) override { return false; }
  void GetAudio(void*, int64_t, int64_t, IScriptEnvironment*) override {}
  void SetCacheHints(int, int) override {}
  const VideoInfo& GetVideoInfo() override { return vi; }
  VideoInfo vi;
  bool* destroyed;
};

TEST(ClipReferences, DestroyedWhenLastHandleGoes) {
  bool destroyed = false;
  auto* clip = new CountedClip(&destroyed);
  // A raw pointer is no holder, so the count starts at 0 until a handle takes the clip.
  EXPECT_EQ(clip->RefCount(), 0);
  {
    PClip first(clip);
    PClip second = first;
    EXPECT_EQ(clip->RefCount(), 2);
    // An AVSValue holding the clip counts as a holder, taking the count from 2 to 3.
    AVSValue value(second);
    EXPECT_EQ(clip->RefCount(), 3);
    // The move hands second's reference to moved, so the count stays 3 instead of reaching 4.
    PClip moved = std::move(second);
    EXPECT_EQ(clip->RefCount(), 3);
  }
  EXPECT_TRUE(destroyed);
}

// Frames and clips share one handle: assigning over a handle gives back its old reference, and
// assigning a handle to itself, copied or moved, keeps the one it holds.
TEST(ClipReferences, AssignmentReleasesTheOldAndSurvivesItself) {
  bool first_destroyed = false, second_destroyed = false;
  PClip handle(new CountedClip(&first_destroyed));
  // same names the handle itself, so both assignments below are self-assignments that must keep
  // the count at 1 and the clip alive.
  PClip& same = handle;
  handle = same;
  handle = std::move(same);
  ASSERT_FALSE(first_destroyed);
  EXPECT_EQ(handle->RefCount(), 1);
  // Replacing the only reference to the first clip destroys it.
  handle = PClip(new CountedClip(&second_destroyed));
  EXPECT_TRUE(first_destroyed);
  EXPECT_EQ(handle->RefCount(), 1);
  handle = PClip();
  EXPECT_TRUE(second_destroyed);
  EXPECT_FALSE(handle);
}

TEST(FrameReferences, WritableOnlyWhenFrameAndBufferHaveOneHolder) {
  std::vector<uint8_t> bytes(64);
  VideoFrameBuffer buffer(bytes.data(), 64);
  VideoFrame frame(&buffer, 0, 16, 16, 4);
  {
    PVideoFrame only(&frame);
    // One handle on the frame and one frame on the buffer: writing is allowed, at the buffer's own
    // bytes.
    EXPECT_EQ(only->GetWritePtr(), bytes.data());
    {
      PVideoFrame shared = only;
      EXPECT_EQ(frame.RefCount(), 2);
      EXPECT_EQ(buffer.RefCount(), 1);
      // A second handle on the frame refuses writing with a null pointer, while reading still
      // works.
      EXPECT_EQ(shared->GetWritePtr(), nullptr);
      EXPECT_EQ(shared->GetReadPtr(), bytes.data());
    }
    // A second frame over the same buffer raises the buffer's count to 2, which makes the first
    // frame unwritable even with a single handle.
    VideoFrame second_view(&buffer, 0, 16, 16, 4);
    PVideoFrame other(&second_view);
    EXPECT_EQ(buffer.RefCount(), 2);
    EXPECT_EQ(only->GetWritePtr(), nullptr);
  }
  EXPECT_EQ(frame.RefCount(), 0);
  EXPECT_EQ(buffer.RefCount(), 0);
}

TEST(FramePlanes, ChromaIsHalvedAndAbsentWithoutChromaPitch) {
  std::vector<uint8_t> bytes(256);
  VideoFrameBuffer buffer(bytes.data(), 256);
  // The chroma planes halve the 20-byte rows and 6 rows to 10 and 3; U starts 192 bytes into the
  // buffer and the chroma pitch is 16.
  const VideoFrame planar(&buffer, 0, 32, 20, 6, 192, 224, 16);
  EXPECT_EQ(planar.GetRowSize(kPlaneU), 10);
  EXPECT_EQ(planar.GetHeight(kPlaneV), 3);
  EXPECT_EQ(planar.GetReadPtr(kPlaneU), bytes.data() + 192);
  EXPECT_EQ(planar.GetPitch(kPlaneV), 16);
  // Without the chroma arguments the frame has no chroma planes, so they report zero size.
  const VideoFrame packed(&buffer, 0, 32, 20, 6);
  EXPECT_EQ(packed.GetRowSize(kPlaneU), 0);
  EXPECT_EQ(packed.GetHeight(kPlaneU), 0);
}

TEST(ScriptValues, ReadWithDefaultsWhenTheTagDiffers) {
  // AsInt and AsBool read only their own tag: a bool is not an int, an int is not a bool, and void
  // or a string yield the default.
  const AVSValue integer(7), boolean(true), nothing{}, text("x");
  EXPECT_EQ(integer.AsInt(3), 7);
  EXPECT_EQ(boolean.AsInt(3), 3);
  EXPECT_EQ(nothing.AsInt(3), 3);
  EXPECT_EQ(integer.AsBool(false), false);
  EXPECT_EQ(text.AsInt(-1), -1);
  EXPECT_FALSE(integer.AsClip());
  EXPECT_EQ(integer.Type(), 'i');
  EXPECT_EQ(boolean.Type(), 'b');
  EXPECT_EQ(nothing.Type(), 'v');
}

// Indexing an array past either end yields the whole array, and indexing a scalar yields the
// scalar, instead of failing.
TEST(ScriptValues, ArrayIndexOutsideYieldsTheValueItself) {
  const AVSValue elements[] = {AVSValue(1), AVSValue(2)};
  const AVSValue array(elements, 2);
  EXPECT_EQ(array.Type(), 'a');
  EXPECT_EQ(array[1].AsInt(0), 2);
  EXPECT_EQ(array[2].Type(), 'a');
  EXPECT_EQ(array[-1].Type(), 'a');
  const AVSValue scalar(5);
  EXPECT_EQ(scalar[3].AsInt(0), 5);
}

}  // namespace
