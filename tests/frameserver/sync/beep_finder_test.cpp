/*
 * Checks that BeepFinder, fed interleaved samples chunk by chunk and then finished, reports each 1
 * kHz burst at the sample where it first reaches half its peak, counted from the first sample it
 * was given. Stored turns levels into a sample type's bytes, AddBurst writes the bursts, and
 * Onsets drives a finder over them in chunks of a chosen size. The cases cover each sample type, a
 * burst on any channel, a noisy lead-in, and bursts the finder must refuse.
 */
#include "frameserver/sync/beep_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "host/formats.h"
#include "tests/support/scripted_clip.h"

namespace {

using frameserve::BeepFinder;

// Every burst position below assumes this rate: a 1 kHz cycle is 48 samples.
constexpr int kRate = 48000;

// Levels in [-1, 1], one per sample and channel, stored in a sample type as a source would.
std::vector<uint8_t> Stored(const std::vector<double>& levels, int sample_type) {
  const SampleLayout& layout = *FindSampleLayout(sample_type);
  std::vector<uint8_t> bytes(levels.size() * static_cast<size_t>(layout.width));
  for (size_t i = 0; i < levels.size(); ++i) {
    uint8_t* p = &bytes[i * static_cast<size_t>(layout.width)];
    // Floating types store the level itself as a 4-byte float, unscaled.
    if (layout.floating) {
      const auto f = static_cast<float>(levels[i]);
      std::memcpy(p, &f, 4);
      continue;
    }
    // Integer types scale to the largest positive value, 2^(8·width−1)−1: 32767 for 16 bits, so
    // 0.5 rounds to 16384. 8-bit samples are unsigned, offset by 128, so 0.5 becomes 64 + 128 =
    // 192.
    const double full = std::ldexp(1.0, 8 * layout.width - 1) - 1;
    const auto v = static_cast<int64_t>(std::lround(levels[i] * full)) + (layout.width == 1 ? 128 : 0);
    // Bytes go out lowest first; a negative value taken as unsigned 64-bit keeps its
    // two's-complement low bytes, so −1 in 16 bits is FF FF.
    for (int b = 0; b < layout.width; ++b) p[b] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * b));
  }
  return bytes;
}

// A 1 kHz burst of 20 ms at level from sample start, rising from phase 0: it reaches half its peak
// after a twelfth of a cycle, 4 samples at 48 kHz.
void AddBurst(std::vector<double>& mono, int64_t start, double level) {
  // kRate / 50 is 960 samples; writing stops at the buffer's end, which leaves a burst cut short.
  for (int64_t i = 0; i < kRate / 50 && start + i < static_cast<int64_t>(mono.size()); ++i)
    mono[static_cast<size_t>(start + i)] += level * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i) / kRate);
}

std::vector<int64_t> Onsets(const std::vector<double>& interleaved, int sample_type, int channels, int64_t chunk,
                            int64_t first = 0) {
  const VideoInfo vi = test_support::WithAudio(test_support::Video(0, 0, kPixelTypeNone), kRate, channels, sample_type, 0);
  BeepFinder finder(vi, first);
  const std::vector<uint8_t> bytes = Stored(interleaved, sample_type);
  const size_t per_sample = static_cast<size_t>(SampleWidth(sample_type) * channels);
  // The last chunk is whatever samples remain: 96000 samples in chunks of 4097 end with a chunk of
  // 1769.
  for (size_t at = 0; at < bytes.size(); at += static_cast<size_t>(chunk) * per_sample)
    finder.Add(&bytes[at], std::min<int64_t>(chunk, static_cast<int64_t>((bytes.size() - at) / per_sample)));
  // Finish comes after the last Add and before Onsets is read.
  finder.Finish();
  return finder.Onsets();
}

TEST(BeepFinder, FindsEachBurstsHalfPeakToTheSampleInEveryTypeAndChunking) {
  std::vector<double> mono(kRate * 2, 0.0);
  AddBurst(mono, 12000, 0.5);
  AddBurst(mono, 60001, 0.25);
  for (const int type : {kSampleInt8, kSampleInt16, kSampleInt24, kSampleInt32, kSampleFloat})
    for (const int64_t chunk : {int64_t{1}, int64_t{4097}, int64_t{kRate}}) {
      SCOPED_TRACE("type " + std::to_string(type) + ", chunks of " + std::to_string(chunk));
      // Each onset is its burst's start plus 4, at either level: 12000 gives 12004 and 60001 gives
      // 60005.
      EXPECT_EQ(Onsets(mono, type, 1, chunk), (std::vector<int64_t>{12004, 60005}));
    }
}

TEST(BeepFinder, CountsFromTheFirstSampleItIsGiven) {
  std::vector<double> mono(kRate, 0.0);
  AddBurst(mono, 12000, 0.5);
  // The burst at 12004 within the buffer is reported as 480000 + 12004.
  EXPECT_EQ(Onsets(mono, kSampleInt16, 1, 1000, 480000), (std::vector<int64_t>{492004}));
}

TEST(BeepFinder, AnyChannelMayCarryTheBurst) {
  std::vector<double> mono(kRate, 0.0);
  AddBurst(mono, 9000, -0.5);
  std::vector<double> three(mono.size() * 3, 0.0);
  // The burst, negative in level, goes to the third of three channels only; its onset is still 4
  // samples in.
  for (size_t i = 0; i < mono.size(); ++i) three[i * 3 + 2] = mono[i];
  EXPECT_EQ(Onsets(three, kSampleFloat, 3, 777), (std::vector<int64_t>{9004}));
}

// A codec's smear ahead of the burst opens the gate, but the onset is where the burst reaches half
// its peak; a quiet floor of noise is no burst.
TEST(BeepFinder, SmearAndNoiseFloorDoNotMoveTheOnset) {
  std::vector<double> mono(kRate, 0.0);
  // A floor near −54 dBFS over the first 240 ms, then 10 ms of a weaker 0.03 tone just before the
  // burst.
  for (size_t i = 0; i < 11520; ++i) mono[i] = (i % 7 == 0 ? 0.002 : -0.001);
  for (int i = 0; i < 480; ++i) mono[static_cast<size_t>(11520 + i)] += 0.03 * std::sin(i * 0.3);  // 10 ms before
  AddBurst(mono, 12000, 0.5);
  EXPECT_EQ(Onsets(mono, kSampleInt16, 1, 512), (std::vector<int64_t>{12004}));
}

struct Missed {
  const char* name;
  int64_t start;
  double level;
  double before;  // the level of a tone from the start to the burst
};
// 4000 samples is about 83 ms at 48 kHz; 0.009 is about −41 dBFS; 0.5 over 0.13 is about 11.7 dB.
constexpr Missed kMissed[] = {
    {"in the first 100 ms", 4000, 0.5, 0},
    {"below -40 dBFS", 12000, 0.009, 0},
    {"less than 12 dB over the sound before it", 12000, 0.5, 0.13},
};

TEST(BeepFinder, NeedsAQuietLookBackAndSomeLevel) {
  for (const Missed& m : kMissed) {
    SCOPED_TRACE(m.name);
    std::vector<double> mono(kRate, 0.0);
    for (int64_t i = 0; i < m.start; ++i) mono[static_cast<size_t>(i)] = m.before * std::sin(static_cast<double>(i));
    AddBurst(mono, m.start, m.level);
    EXPECT_TRUE(Onsets(mono, kSampleFloat, 1, 4096).empty());
  }
}

TEST(BeepFinder, ABurstCutOffByTheEndIsJudgedOnWhatThereIs) {
  // The buffer ends 10 samples into the burst, past its half-peak at sample 4, and chunks of 100
  // end with one of 10.
  std::vector<double> mono(12010, 0.0);
  AddBurst(mono, 12000, 0.5);
  EXPECT_EQ(Onsets(mono, kSampleInt16, 1, 100), (std::vector<int64_t>{12004}));
}

}  // namespace
