/*
 * Checks that rendering to .mkv gives streams which ffmpeg decodes back to exactly the bytes the
 * source clip produces. ffprobe and ffmpeg are run on the output through Probe and Decode, and the
 * results are compared with the expected bytes that RawYuv420 and RawAudio rebuild from the same
 * ScriptedClip. The cases cover lossless video and audio for each sample type and pixel layout,
 * encoders chosen by name, refusals with their explained messages, and a sink whose temporary file
 * was removed under it. Each test renders into the fixture's dir and checks which files remain.
 */
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "frameserver/writers/sinks.h"
#include "host/audio_math.h"
#include "tests/frameserver/writers/render_fixture.h"

namespace writers_test {
namespace {

using test_support::ScriptedClip;
using test_support::Video;
using test_support::WithAudio;

// -count_frames makes ffprobe decode the streams so nb_read_frames is filled. default=nw=1 prints
// bare key=value lines with no section wrappers, so the output can be compared as a literal
// string.
std::string Probe(const fs::path& file, const std::string& entries) {
  return RunText("ffprobe -v error -count_frames -show_entries " + entries + " -of default=nw=1 '" +
                 file.string() + "'");
}

// What ffmpeg decodes from the file, as raw bytes of the given format.
std::vector<uint8_t> Decode(const fs::path& file, const std::string& stream_and_format) {
  // The "-" output sends the decoded stream to standard output, which RunCommand returns as bytes.
  // The argument picks the stream and raw format, for example "-map 0:a -f s16le".
  return RunCommand("ffmpeg -v error -i '" + file.string() + "' " + stream_and_format + " -");
}

// The clip's own frames, planes Y, U, V one after another, as a raw yuv420p stream holds them.
std::vector<uint8_t> RawYuv420(ScriptedClip& clip, IScriptEnvironment& env) {
  // Only GetRowSize bytes of each row are kept, skipping pitch padding, because ffmpeg's rawvideo
  // output has no padding between rows.
  const VideoInfo& vi = clip.GetVideoInfo();
  std::vector<uint8_t> raw;
  for (int n = 0; n < vi.num_frames; ++n) {
    const PVideoFrame frame = clip.GetFrame(n, &env);
    // Planes are fetched by identifier, so the order they lie in memory does not matter: the
    // output always runs Y, U, V, as yuv420p rawvideo does.
    for (int plane : {kPlaneY, kPlaneU, kPlaneV})
      for (int y = 0; y < frame->GetHeight(plane); ++y)
        raw.insert(raw.end(), frame->GetReadPtr(plane) + y * frame->GetPitch(plane),
                   frame->GetReadPtr(plane) + y * frame->GetPitch(plane) + frame->GetRowSize(plane));
  }
  return raw;
}

std::vector<uint8_t> RawAudio(ScriptedClip& clip, IScriptEnvironment& env) {
  const VideoInfo& vi = clip.GetVideoInfo();
  // Buffer size is samples × channels × bytes per sample, with samples interleaved from position
  // 0. For example, 19200 stereo 16-bit samples give 76800 bytes.
  std::vector<uint8_t> raw(static_cast<size_t>(vi.num_audio_samples * vi.nchannels * SampleWidth(vi.sample_type)));
  clip.GetAudio(raw.data(), 0, vi.num_audio_samples, &env);
  return raw;
}

// One YV12 clip of 10 frames carrying 48 kHz stereo audio is checked for its codecs, its frame
// counts, its duration, an exact decode of both streams and its progress reports.
TEST_F(RenderTest, MkvHoldsYv12AndItsAudioLosslessly) {
  auto* source = new ScriptedClip(WithAudio(Video(16, 8, kPixelTypeYV12, 10), 48000, 2));
  // The result always lies in -32768..32767, so it fits s16, and it differs by position and by
  // channel so that swapped or shifted samples show. For example, p=1 and c=1 give 1037-32768 =
  // -31731.
  source->sample = [](int64_t p, int c) { return (p * 37 + c * 1000) % 65536 - 32768; };
  PClip clip = source;
  std::vector<int> progress;
  frameserve::RenderOptions options;
  options.progress = [&](const frameserve::RenderProgress& p) {
    // Both counts are packed into one int: 10 frames done of 10 gives 10*100+10 = 1010.
    progress.push_back(p.frames_done * 100 + p.frames_total);
  };
  frameserve::Render(clip, env, dir / "out.mkv", options);
  const fs::path mkv = dir / "out.mkv";
  EXPECT_EQ(Probe(mkv, "stream=codec_name,pix_fmt,sample_fmt,nb_read_frames"),
            "codec_name=ffv1\npix_fmt=yuv420p\nnb_read_frames=10\n"
            "codec_name=flac\nsample_fmt=s16\nnb_read_frames=5\n");
  // 10 frames at the clip's default 25 fps last 0.4 s.
  EXPECT_EQ(Probe(mkv, "format=duration"), "duration=0.400000\n");
  EXPECT_EQ(Decode(mkv, "-map 0:v -f rawvideo"), RawYuv420(*source, env));
  EXPECT_EQ(Decode(mkv, "-map 0:a -f s16le"), RawAudio(*source, env));
  // Progress is reported once per frame.
  ASSERT_EQ(progress.size(), 10u);
  EXPECT_EQ(progress.back(), 1010);
}

// One audio-only case: the clip's sample type, the codec name ffprobe should report, and the raw
// format ffmpeg should use to write the samples back.
struct AudioCase {
  const char* name;
  int sample_type;
  const char* codec;
  const char* raw_format;  // how ffmpeg writes the decoded samples back in the clip's layout
};

class MkvAudio : public RenderTest, public ::testing::WithParamInterface<AudioCase> {};

TEST_P(MkvAudio, AudioOnlyRoundTripsExactly) {
  const AudioCase& c = GetParam();
  // No video at all: 0x0, no pixel type, 0 frames. There are 20000 samples of 3-channel audio at
  // 44100 Hz.
  auto* source = new ScriptedClip(WithAudio(Video(0, 0, kPixelTypeNone, 0), 44100, 3, c.sample_type, 20000));
  // Values that use every bit of the sample; a float is kept to ordinary numbers in -1..1.
  source->sample = [&c](int64_t p, int ch) -> int64_t {
    // Position and channel are mixed into a 32-bit pattern, so neighbouring samples and channels
    // differ across their bits.
    const uint32_t bits = static_cast<uint32_t>((p * 2654435761u) ^ (ch * 40503u));
    // Integer types take the raw pattern.
    if (c.sample_type != kSampleFloat) return bits;
    // The pattern read as a signed 32-bit value, divided by 2^32, lies in [-0.5, 0.5). For
    // example, 0x80000000 gives -0.5.
    const float value = static_cast<float>(static_cast<int32_t>(bits)) / 4294967296.0f;
    // The float's bit pattern is returned so that the clip stores that exact float.
    return std::bit_cast<uint32_t>(value);
  };
  PClip clip = source;
  frameserve::Render(clip, env, dir / "out.mkv", {});
  const fs::path mkv = dir / "out.mkv";
  EXPECT_EQ(Probe(mkv, "stream=codec_type,codec_name"), std::string("codec_name=") + c.codec + "\ncodec_type=audio\n");
  // No -map is given: the file holds only the audio stream.
  EXPECT_EQ(Decode(mkv, std::string("-f ") + c.raw_format), RawAudio(*source, env));
}

// 16- and 24-bit samples are expected as flac, while 8-bit, 32-bit and float samples are expected
// as PCM codecs. Each case's name becomes the test's suffix.
INSTANTIATE_TEST_SUITE_P(SampleTypes, MkvAudio,
                         ::testing::Values(AudioCase{"Unsigned8", kSampleInt8, "pcm_u8", "u8"},
                                           AudioCase{"Signed16", kSampleInt16, "flac", "s16le"},
                                           AudioCase{"Signed24", kSampleInt24, "flac", "s24le"},
                                           AudioCase{"Signed32", kSampleInt32, "pcm_s32le", "s32le"},
                                           AudioCase{"Float", kSampleFloat, "pcm_f32le", "f32le"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderTest, MkvOfYuy2AndRgb32KeepTheirPictureExactly) {
  // Packed layouts with a single plane: ffmpeg names YUY2 yuyv422 and RGB32's byte order bgra.
  for (const auto& [pixel_type, raw_format] : {std::pair{kPixelTypeYUY2, "yuyv422"}, {kPixelTypeRGB32, "bgra"}}) {
    SCOPED_TRACE(raw_format);
    auto* source = new ScriptedClip(Video(8, 4, pixel_type, 3));
    PClip clip = source;
    // Each pass overwrites the previous pass's out.mkv.
    frameserve::Render(clip, env, dir / "out.mkv", {});
    EXPECT_EQ(Probe(dir / "out.mkv", "stream=codec_name"), "codec_name=ffv1\n");
    std::vector<uint8_t> raw;
    // Row size is width × bytes per pixel, which is 8×2 = 16 bytes for YUY2 and 8×4 = 32 bytes for
    // RGB32. Pitch padding is skipped.
    for (int n = 0; n < 3; ++n) {
      const PVideoFrame frame = source->GetFrame(n, &env);
      for (int y = 0; y < 4; ++y)
        raw.insert(raw.end(), frame->GetReadPtr() + y * frame->GetPitch(),
                   frame->GetReadPtr() + y * frame->GetPitch() + frame->GetRowSize());
    }
    EXPECT_EQ(Decode(dir / "out.mkv", std::string("-f rawvideo -pix_fmt ") + raw_format), raw);
  }
}

TEST_F(RenderTest, MkvEncodersAreChosenByName) {
  PClip clip = new ScriptedClip(WithAudio(Video(16, 16, kPixelTypeYV12, 25), 48000, 2, kSampleInt24));
  frameserve::RenderOptions options;
  options.vcodec = "mpeg4";
  options.acodec = "aac";  // takes planar float: the samples are converted
  frameserve::Render(clip, env, dir / "out.mkv", options);
  EXPECT_EQ(Probe(dir / "out.mkv", "stream=codec_name,nb_read_frames"),
            "codec_name=mpeg4\nnb_read_frames=25\ncodec_name=aac\nnb_read_frames=48\n");

  // The first refusal is for a name that matches no encoder; the next two are for names of the
  // wrong kind.
  options.vcodec = "nope";
  EXPECT_EQ(RenderError(clip, env, dir / "bad.mkv", options), "there is no video encoder named 'nope'");
  options.vcodec = "flac";
  EXPECT_EQ(RenderError(clip, env, dir / "bad.mkv", options), "'flac' is not a video encoder");
  // The empty vcodec leaves video at its default, so only the audio name is judged.
  options.vcodec = "";
  options.acodec = "ffv1";
  EXPECT_EQ(RenderError(clip, env, dir / "bad.mkv", options), "'ffv1' is not an audio encoder");
  // None of the three refusals left bad.mkv behind.
  EXPECT_EQ(Files(), (std::vector<std::string>{"out.mkv"}));
}

// A codec's own name picks its encoder as ffmpeg does; an encoder that cannot take the clip says why,
// where FFmpeg itself would say only "Invalid argument".
TEST_F(RenderTest, MkvEncoderChoicesAndRefusals) {
  PClip clip = new ScriptedClip(WithAudio(Video(16, 16, kPixelTypeYV12, 5), 48000, 2));
  frameserve::RenderOptions options;
  options.vcodec = "h264";
  options.acodec = "mp3";     // no encoder has that name: the format's first encoder, libmp3lame
  frameserve::Render(clip, env, dir / "named.mkv", options);
  EXPECT_EQ(Probe(dir / "named.mkv", "stream=codec_name"), "codec_name=h264\ncodec_name=mp3\n");

  // Each case pairs a clip with the encoder names to use and the exact message expected.
  const struct {
    const char* name;
    VideoInfo vi;
    const char* vcodec;
    const char* acodec;
    const char* error;
  } cases[] = {
      {"Opus rates", WithAudio(Video(16, 16, kPixelTypeYV12, 5), 44100, 2), "", "libopus",
       "cannot open the audio encoder 'libopus': it takes 48000, 24000, 16000, 12000 or 8000 Hz, not 44100"},
      {"MP2 channels", WithAudio(Video(16, 16, kPixelTypeYV12, 5), 48000, 3), "", "mp2",
       "cannot open the audio encoder 'mp2': it takes 1 or 2 channels, not 3"},
      {"experimental", WithAudio(Video(16, 16, kPixelTypeYV12, 5), 48000, 2), "", "opus",
       "the audio encoder 'opus' is experimental: choose 'libopus'"},
      {"odd size in 4:2:0", Video(15, 16, kPixelTypeYV12, 5), "libx264", "",
       "cannot open the video encoder 'libx264': it writes yuv420p, whose width must be a multiple of 2 and height "
       "of 2, not 15x16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both fields are set on every pass, so no choice carries over from the previous case.
    options.vcodec = c.vcodec;
    options.acodec = c.acodec;
    EXPECT_EQ(RenderError(new ScriptedClip(c.vi), env, dir / "bad.mkv", options), c.error);
  }
  // No refusal left a file behind.
  EXPECT_EQ(Files(), (std::vector<std::string>{"named.mkv"}));

  // FFV1 takes odd sizes in 4:2:0, chroma rounded up: only a refusal is explained.
  frameserve::Render(PClip(new ScriptedClip(Video(15, 9, kPixelTypeYV12, 2))), env, dir / "odd.mkv", {});
  EXPECT_EQ(Probe(dir / "odd.mkv", "stream=width,height"), "width=15\nheight=9\n");
}

// An interrupt removes the temporary file while the muxer is being set up; the muxer must not make it
// again (by opening the name), or the process would end leaving it behind.
TEST_F(RenderTest, MkvMuxerNeverMakesAgainATemporaryFileThatWasRemoved) {
  // 3 frames at 25 fps span 3 × 1920 = 5760 samples at 48 kHz.
  auto* source = new ScriptedClip(WithAudio(Video(8, 4, kPixelTypeYV12, 3), 48000, 2, kSampleInt16, 5760));
  PClip clip = source;
  const VideoInfo& vi = source->GetVideoInfo();
  // The OutputFile is made before the directory is emptied, so the entry removed below is its
  // temporary file.
  frameserve::OutputFile out(dir / "out.mkv");
  for (const auto& entry : fs::directory_iterator(dir)) fs::remove(entry.path());
  // The sink is built directly, bypassing Render, so the removal falls while the muxer is set up
  // and written to.
  const auto sink = frameserve::NewMkvSink(vi, {}, out, {});
  // 1920 samples × 2 channels × 2 bytes.
  std::vector<uint8_t> samples(1920 * 2 * 2);  // 16-bit stereo
  for (int n = 0; n < vi.num_frames; ++n) {
    sink->Frame(source->GetFrame(n, &env));
    // Frame n's audio starts at sample 1920·n.
    source->GetAudio(samples.data(), int64_t{n} * 1920, 1920, &env);
    sink->Audio(samples.data(), 1920);
  }
  // out is never committed, so an empty directory shows that the sink did not create a file by
  // name.
  sink->Finish();
  EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
}  // namespace writers_test
