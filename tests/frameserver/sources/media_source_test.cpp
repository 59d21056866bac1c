/*
 * Checks MediaSource, called through the fixture's CallClip, against the test files' own bytes:
 * Y4M frames and WAV data chunks are read straight from disk by the media_files.h readers and
 * compared byte for byte. The tests cover clip properties, frames asked for in jumbled order or
 * outside the clip, the pixel_type choices and their defaults, each PCM sample width with its
 * silence outside the stream, and the exact error text for files or arguments that are refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/frameserver/sources/media_files.h"
#include "tests/frameserver/sources/sources_fixture.h"

namespace {

using test_support::MediaPath;
using test_support::SourcesTest;

class MediaSourceTest : public SourcesTest {
 protected:
  // With no pixel_type the argument is left out entirely, so MediaSource picks its own default:
  // YV12 for 4:2:0 and YUY2 for 4:2:2, as PixelTypesAndTheirDefaults checks.
  PClip Open(const std::string& name, const char* pixel_type = nullptr) {
    const std::string path = MediaPath(name);
    if (pixel_type) return CallClip("MediaSource", {{"", path.c_str()}, {"pixel_type", pixel_type}});
    return CallClip("MediaSource", {{"", path.c_str()}});
  }
};

// 170x98 4:2:0: chroma planes of 85x49, unpadded in the file and in FFMS2's frames.
constexpr size_t kClipFrameBytes = 170 * 98 + 2 * 85 * 49;

TEST_F(MediaSourceTest, Y4mFramesAreExactInAnyOrder) {
  const PClip clip = Open("clip.y4m");
  const VideoInfo& vi = clip->GetVideoInfo();
  EXPECT_EQ(vi.width, 170);
  EXPECT_EQ(vi.height, 98);
  EXPECT_EQ(vi.pixel_type, kPixelTypeYV12);
  EXPECT_EQ(vi.fps_numerator, 25u);
  EXPECT_EQ(vi.fps_denominator, 1u);
  EXPECT_EQ(vi.num_frames, 50);
  EXPECT_FALSE(vi.HasAudio());
  const std::string path = MediaPath("clip.y4m");
  // The order jumps back and forth, so no frame can depend on the one asked for just before it.
  for (int n : {37, 3, 49, 0, 36, 12}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Bytes(clip->GetFrame(n, &env)), test_support::Y4mFrame(path, n, kClipFrameBytes));
  }
  // Outside the clip: its first and last frames.
  EXPECT_EQ(Bytes(clip->GetFrame(-4, &env)), test_support::Y4mFrame(path, 0, kClipFrameBytes));
  // Frame 1000 is far past the last of the 50 frames and comes back as frame 49; frame -4 above
  // comes back as frame 0.
  EXPECT_EQ(Bytes(clip->GetFrame(1000, &env)), test_support::Y4mFrame(path, 49, kClipFrameBytes));
  // I420 yields the same bytes as the file frame, just as the default YV12 does.
  EXPECT_EQ(Bytes(Open("clip.y4m", "I420")->GetFrame(5, &env)), test_support::Y4mFrame(path, 5, kClipFrameBytes));
}

TEST_F(MediaSourceTest, H264SeeksToTheFrameLinearDecodingGives) {
  // Two separate clips: linear decodes every frame in order, and random is asked out of order on
  // its own decoder, including neighbour pairs 13/14 and 25/24. A seek must therefore land on
  // exactly the picture a straight decode gives.
  const PClip linear = Open("clip.mp4"), random = Open("clip.mp4");
  const VideoInfo& vi = linear->GetVideoInfo();
  EXPECT_EQ(vi.width, 160);
  EXPECT_EQ(vi.height, 96);
  EXPECT_EQ(vi.num_frames, 50);
  EXPECT_EQ(vi.audio_samples_per_second, 48000);
  EXPECT_EQ(vi.nchannels, 2);
  EXPECT_EQ(vi.sample_type, kSampleFloat);  // AAC decodes to float
  // Only a lower bound, since the exact length of the AAC stream is not pinned here.
  EXPECT_GT(vi.num_audio_samples, 90000);
  std::vector<std::vector<uint8_t>> frames;
  for (int n = 0; n < vi.num_frames; ++n) frames.push_back(Bytes(linear->GetFrame(n, &env)));
  for (int n : {40, 13, 14, 2, 49, 25, 24, 0, 37}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Bytes(random->GetFrame(n, &env)), frames[static_cast<size_t>(n)]);
  }
}

TEST_F(MediaSourceTest, PixelTypesAndTheirDefaults) {
  // 4:2:2 comes as YUY2, packed Y0 U Y1 V from the file's planes.
  const PClip yuy2 = Open("clip422.y4m");
  ASSERT_EQ(yuy2->GetVideoInfo().pixel_type, kPixelTypeYUY2);
  // 64*48*2 is one 4:2:2 frame: 3072 luma bytes plus two 32x48 chroma planes of 1536 bytes each.
  const std::vector<uint8_t> planes = test_support::Y4mFrame(MediaPath("clip422.y4m"), 7, 64 * 48 * 2);
  const PVideoFrame frame = yuy2->GetFrame(7, &env);
  for (int y : {0, 21, 47})
    for (int x : {0, 2, 30, 62}) {
      // Each x is even, so the 4 bytes at 2*x hold Y of pixels x and x+1 and the U and V they
      // share; x = 62 is the last pair of the row.
      const uint8_t* pair = frame->GetReadPtr() + y * frame->GetPitch() + 2 * x;
      // U and V sit after the luma at row y*32 and column x/2. For example, x = 30 and y = 21 give
      // u = 3072 + 672 + 15 = 3759 and v = 3759 + 1536 = 5295.
      const size_t u = 64 * 48 + static_cast<size_t>(y * 32 + x / 2), v = u + 32 * 48;
      EXPECT_EQ(std::vector<uint8_t>(pair, pair + 4),
                (std::vector<uint8_t>{planes[static_cast<size_t>(y * 64 + x)], planes[u],
                                      planes[static_cast<size_t>(y * 64 + x + 1)], planes[v]}))
          << x << "," << y;
    }
  // The pixel_type is matched without regard to case here, and a 4:2:2 file can still be asked for
  // as 4:2:0.
  EXPECT_EQ(Open("clip422.y4m", "yv12")->GetVideoInfo().pixel_type, kPixelTypeYV12);
  const PClip rgb = Open("clip.y4m", "RGB32");
  EXPECT_EQ(rgb->GetVideoInfo().pixel_type, kPixelTypeRGB32);
  const PVideoFrame bgra = rgb->GetFrame(0, &env);
  EXPECT_EQ(bgra->GetRowSize(), 170 * 4);
  // The alpha byte of the first BGRA pixel.
  EXPECT_EQ(bgra->GetReadPtr()[3], 255);  // opaque
  // clip.mp4 is 160 wide, and YUY2 takes 2 bytes per pixel.
  EXPECT_EQ(Open("clip.mp4", "YUY2")->GetFrame(3, &env)->GetRowSize(), 320);
}

TEST_F(MediaSourceTest, AudioIsTheFilesSamplesWithSilenceAround) {
  const PClip clip = Open("tone.wav");
  const VideoInfo& vi = clip->GetVideoInfo();
  // Audio only: no picture, and 25 fps frames that cover the sound.
  EXPECT_EQ(vi.width, 0);
  EXPECT_EQ(vi.pixel_type, kPixelTypeNone);
  EXPECT_EQ(vi.fps_numerator, 25u);
  // 96000 samples at 48000 Hz last 2 s, which is 50 frames at 25 fps.
  EXPECT_EQ(vi.num_frames, 50);
  EXPECT_THROW(clip->GetFrame(0, &env), frameserve::MediaError);
  EXPECT_EQ(vi.audio_samples_per_second, 48000);
  EXPECT_EQ(vi.nchannels, 2);
  EXPECT_EQ(vi.sample_type, kSampleInt16);
  ASSERT_EQ(vi.num_audio_samples, 96000);
  const std::vector<uint8_t> wav = test_support::WavSamples(MediaPath("tone.wav"));
  EXPECT_EQ(Audio(clip, 0, 96000), wav);
  // 10 samples of silence on each side of the stream.
  const std::vector<uint8_t> around = Audio(clip, -10, 96020);
  EXPECT_EQ(std::vector<uint8_t>(around.begin(), around.begin() + 40), std::vector<uint8_t>(40, 0));
  EXPECT_TRUE(std::equal(wav.begin(), wav.end(), around.begin() + 40));
  EXPECT_EQ(std::vector<uint8_t>(around.end() - 40, around.end()), std::vector<uint8_t>(40, 0));
  // Far past the end, 3 samples come back as 12 zero bytes.
  EXPECT_EQ(Audio(clip, 200000, 3), std::vector<uint8_t>(12, 0));
}

TEST_F(MediaSourceTest, SampleFormatsMapToTheHostsTypes) {
  // 24-bit PCM stays 24-bit, byte for byte; 32-bit stays 32-bit.
  const PClip s24 = Open("tone24.wav");
  ASSERT_EQ(s24->GetVideoInfo().sample_type, kSampleInt24);
  const std::vector<uint8_t> packed = test_support::WavSamples(MediaPath("tone24.wav"));
  // 3 bytes per sample across all channels, so this file is mono 24-bit.
  ASSERT_EQ(s24->GetVideoInfo().num_audio_samples * 3, static_cast<int64_t>(packed.size()));
  EXPECT_EQ(Audio(s24, 0, s24->GetVideoInfo().num_audio_samples), packed);
  // Starting at -2 gives two silent samples (6 bytes) and then the file's first sample.
  EXPECT_EQ(Audio(s24, -2, 3), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, packed[0], packed[1], packed[2]}));
  const PClip s32 = Open("tone32.wav");
  ASSERT_EQ(s32->GetVideoInfo().sample_type, kSampleInt32);
  EXPECT_EQ(Audio(s32, 0, s32->GetVideoInfo().num_audio_samples), test_support::WavSamples(MediaPath("tone32.wav")));
  // Doubles become floats.
  const PClip dbl = Open("tone_double.wav");
  ASSERT_EQ(dbl->GetVideoInfo().sample_type, kSampleFloat);
  const std::vector<uint8_t> doubles = test_support::WavSamples(MediaPath("tone_double.wav"));
  const std::vector<uint8_t> floats = Audio(dbl, 1000, 50);
  for (size_t i = 0; i < 50; ++i) {
    double d;
    float f;
    // The file is mono, so sample 1000+i sits at byte 8*(1000+i); the request above started at
    // sample 1000.
    std::memcpy(&d, doubles.data() + 8 * (1000 + i), 8);
    std::memcpy(&f, floats.data() + 4 * i, 4);
    // Exact equality means each double is plainly narrowed to float, with no dither or scaling.
    EXPECT_EQ(f, static_cast<float>(d));
  }
}

TEST_F(MediaSourceTest, EightBitSilenceIsTheMidpoint) {
  const PClip wav = Open("tone_u8.wav");
  ASSERT_EQ(wav->GetVideoInfo().sample_type, kSampleInt8);
  const std::vector<uint8_t> samples = test_support::WavSamples(MediaPath("tone_u8.wav"));
  EXPECT_EQ(Audio(wav, 0, 8000), samples);
  // Unsigned 8-bit PCM is silent at 0x80, not 0, both before sample 0 and from sample 8000 on,
  // which is the end of the mono file.
  EXPECT_EQ(Audio(wav, -5, 5), std::vector<uint8_t>(5, 0x80));
  EXPECT_EQ(Audio(wav, 8000, 5), std::vector<uint8_t>(5, 0x80));
  // Audio starting 0.2 s after the picture: 1600 samples of silence first, then the tone.
  const PClip late = Open("late_u8.mkv");
  // The 1600 samples of the 0.2 s delay imply 8000 Hz; adding the 8000 samples of the tone gives
  // 9600.
  ASSERT_EQ(late->GetVideoInfo().num_audio_samples, 9600);
  const std::vector<uint8_t> audio = Audio(late, 0, 9600);
  EXPECT_EQ(std::vector<uint8_t>(audio.begin(), audio.begin() + 1600), std::vector<uint8_t>(1600, 0x80));
  EXPECT_EQ(std::vector<uint8_t>(audio.begin() + 1600, audio.end()), samples);
}

TEST_F(MediaSourceTest, ErrorsNameThePathAndTheCause) {
  const std::string missing = test_support::MissingMediaPath();
  const std::string notes = MediaPath("notes.txt"), truncated = MediaPath("truncated.mp4");
  struct Case {
    std::string path;
    std::string error;
  };
  const std::vector<Case> cases = {
      {missing, "MediaSource: cannot open '" + missing + "': No such file or directory"},
      {notes, "MediaSource: cannot open '" + notes + "': not a media file, or a damaged one"},
      {truncated, "MediaSource: cannot open '" + truncated + "': not a media file, or a damaged one"},
  };
  for (const Case& c : cases) {
    // The missing file's cause is the system's own text; a text file and a truncated mp4 get the
    // same generic cause.
    EXPECT_EQ(MediaSourceRefusal(c.path), c.error);
  }
  const std::string clip = MediaPath("clip.y4m");
  // NV12 is refused, and the message lists the four names that are accepted.
  EXPECT_SCRIPT_ERROR(CallClip("MediaSource", {{"", clip.c_str()}, {"pixel_type", "NV12"}}),
                      "MediaSource: unknown pixel_type 'NV12' (YV12, I420, YUY2 or RGB32)");
}

}  // namespace
