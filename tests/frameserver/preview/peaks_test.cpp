/*
 * Checks ColumnPeaks, which reduces interleaved audio of any sample type to the lowest and highest
 * value of each channel in each of a given number of columns, scaled to full scale. It also checks
 * PeaksJson, which writes the result with one row per channel. In low and high the channels come
 * one after another, each row holding columns entries.
 */
#include "frameserver/preview/peaks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using frameserve::ColumnPeaks;

// Only the rate, the sample type and the channel count are set; the rest of VideoInfo stays zero.
VideoInfo Audio(int sample_type, int channels) {
  VideoInfo vi{};
  vi.audio_samples_per_second = 48000;
  vi.sample_type = sample_type;
  vi.nchannels = channels;
  return vi;
}

// 1000 samples of silence but for one full-scale sample at 617 in channel 1: however narrow the
// column, the click is its column's peak, and no other column shows it.
TEST(ColumnPeaks, AOneSampleClickIsItsColumnsPeakInEverySampleType) {
  struct Case {
    const char* name;
    int type;
    int width;
    std::vector<uint8_t> silence, click;
    float peak;
  };
  const float float_click = 0.75f;
  std::vector<uint8_t> float_bytes(4);
  std::memcpy(float_bytes.data(), &float_click, 4);
  // Unsigned 8-bit audio is centred on 0x80, so 0x00 is -1. In little-endian 16-bit, 0x7fff is
  // 32767/32768; in 24-bit, 0x800000 is -1; in 32-bit, 0x40000000 is 0.5. A float sample is taken
  // as it is.
  const std::vector<Case> cases = {
      {"8-bit", kSampleInt8, 1, {0x80}, {0x00}, -1.0f},
      {"16-bit", kSampleInt16, 2, {0, 0}, {0xff, 0x7f}, 32767 / 32768.0f},
      {"24-bit", kSampleInt24, 3, {0, 0, 0}, {0x00, 0x00, 0x80}, -1.0f},
      {"32-bit", kSampleInt32, 4, {0, 0, 0, 0}, {0, 0, 0, 0x40}, 0.5f},
      {"float", kSampleFloat, 4, {0, 0, 0, 0}, float_bytes, 0.75f},
  };
  constexpr int kSamples = 1000, kClickAt = 617;
  for (const Case& c : cases) {
    for (const int columns : {7, 100, 1000, 3000}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(columns) + " columns");
      std::vector<uint8_t> audio;
      for (int s = 0; s < kSamples; ++s) {
        // Channel 0 gets only silence; the click goes into channel 1, at sample kClickAt alone.
        audio.insert(audio.end(), c.silence.begin(), c.silence.end());
        const auto& second = s == kClickAt ? c.click : c.silence;
        audio.insert(audio.end(), second.begin(), second.end());
      }
      const frameserve::Peaks peaks = ColumnPeaks(audio.data(), kSamples, Audio(c.type, 2), columns);
      ASSERT_EQ(peaks.channels, 2);
      ASSERT_EQ(peaks.columns, columns);
      for (int x = 0; x < columns; ++x) {
        // Column x expects samples from 1000x/columns up to 1000(x+1)/columns, and at least one
        // sample. With 3000 columns, columns 1851 to 1853 all start at sample 617, so all three
        // show the click.
        const int first = kSamples * x / columns, end = std::max(first + 1, kSamples * (x + 1) / columns);
        const bool holds_click = first <= kClickAt && kClickAt < end;
        EXPECT_EQ(peaks.low[x], 0.0f);
        EXPECT_EQ(peaks.high[x], 0.0f);
        // Channel 1's row starts at index columns. A negative peak is looked for in low, a
        // positive one in high.
        EXPECT_FLOAT_EQ(c.peak < 0 ? peaks.low[columns + x] : peaks.high[columns + x], holds_click ? c.peak : 0.0f)
            << "column " << x;
      }
    }
  }
}

TEST(ColumnPeaks, JsonHasOneRowPerChannel) {
  // Two stereo frames. The first holds 0x4000 (0.5) in channel 0 and 0xc000 (-0.5) in channel 1;
  // the second is silent. With two columns each column gets one frame, so each lone sample is both
  // its column's low and its high.
  const std::vector<uint8_t> audio = {0x00, 0x40, 0x00, 0xc0, 0x00, 0x00, 0x00, 0x00};  // 16-bit stereo
  EXPECT_EQ(frameserve::PeaksJson(ColumnPeaks(audio.data(), 2, Audio(kSampleInt16, 2), 2)),
            "{\"channels\": 2, \"columns\": 2, \"low\": [[0.5,0], [-0.5,0]], \"high\": [[0.5,0], [-0.5,0]]}");
  // With no samples, the result has zero channels and zero columns, and the JSON rows are empty.
  EXPECT_EQ(frameserve::PeaksJson(ColumnPeaks(audio.data(), 0, Audio(kSampleInt16, 2), 2)),
            "{\"channels\": 0, \"columns\": 0, \"low\": [], \"high\": []}");
}

}  // namespace
