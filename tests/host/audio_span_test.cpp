#include "host/audio_span.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A stream over [first, end) inside requests that miss it, overlap either side or cover it, also
// at the ends of the 64-bit range.
TEST(PartInStream, TheRequestsOverlapWithTheStream) {
  const struct {
    int64_t start, count, first, end;
    StreamPart part;
  } cases[] = {
      {-10, 5, 0, 100, {}},               // wholly before
      {100, 5, 0, 100, {}},               // wholly after
      {-3, 10, 0, 100, {0, 7, 3}},        // over the start
      {95, 10, 0, 100, {95, 5, 0}},       // over the end
      {-5, 200, 10, 100, {10, 90, 15}},   // around it
      {20, 10, 0, 100, {20, 10, 0}},      // inside
      {INT64_MIN, 10, 0, 100, {}},
      {INT64_MAX - 5, 100, 0, INT64_MAX, {INT64_MAX - 5, 5, 0}},  // the end saturates
  };
  for (const auto& c : cases) {
    const StreamPart part = PartInStream(c.start, c.count, c.first, c.end);
    EXPECT_EQ(part.start, c.part.start) << c.start;
    EXPECT_EQ(part.count, c.part.count) << c.start;
    EXPECT_EQ(part.offset, c.part.offset) << c.start;
  }
}

// Silence is the sample type's own: 0x80 for unsigned 8-bit around a read of the stream's part.
TEST(ServeAudio, SilenceAroundTheStreamsPart) {
  VideoInfo vi;
  vi.sample_type = kSampleInt8;
  vi.nchannels = 2;
  std::vector<uint8_t> out(12, 0x55);
  int reads = 0;
  ServeAudio(out.data(), -2, 6, 0, 3, vi, [&](uint8_t* at, int64_t from, int64_t n) {
    ++reads;
    EXPECT_EQ(at - out.data(), 4);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(n, 3);
    std::fill(at, at + 2 * n, 1);
  });
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(out, (std::vector<uint8_t>{0x80, 0x80, 0x80, 0x80, 1, 1, 1, 1, 1, 1, 0x80, 0x80}));
}

}  // namespace
