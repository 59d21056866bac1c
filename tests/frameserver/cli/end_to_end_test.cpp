// The built tool on real media: each output format checked with ffprobe and by bytes.
#include <gtest/gtest.h>

#include "tests/frameserver/cli/tool_runner.h"

namespace {

using test_support::ParseY4m;
using test_support::Quoted;
using test_support::ReadBytes;
using test_support::ToolResult;
using test_support::WavData;

// Fixture for running the built tool in a per-test directory. Render adds "--quiet" and the
// caller's options to every render, so any stderr output fails the run.
class EndToEnd : public test_support::ToolTest {
 protected:
  // Renders a script to out (in the test's directory) and expects success without a word on stderr.
  std::string Render(const std::string& script, const std::string& out, const std::string& options = "") {
    const ToolResult r = Tool("render -e " + Quoted(script) + " -o " + out + " --quiet " + options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // For "-" the output is whatever the tool wrote to stdout. For any other name, the file is
    // read back from the test directory, so callers always get the rendered bytes.
    return out == "-" ? r.out : ReadBytes(dir / out);
  }
};

TEST_F(EndToEnd, InfoOfTestSource) {
  const ToolResult json = Tool("info -e 'TestSource(width=64, height=48, frames=10)' --json");
  ASSERT_EQ(json.status, 0) << json.err;
  // 10 frames at 25 fps last 0.4 s, and 0.4 s of 48 kHz audio is 19200 samples.
  EXPECT_EQ(json.out,
            "{\"width\": 64, \"height\": 48, \"fps_numerator\": 25, \"fps_denominator\": 1, \"num_frames\": 10, "
            "\"pixel_type\": \"YV12\", \"audio_samples_per_second\": 48000, \"sample_type\": 2, \"nchannels\": 2, "
            "\"num_audio_samples\": 19200, \"variable_frame_rate\": false, \"audio_offset\": 0.000000, "
            "\"rotation\": 0, \"field_order\": \"progressive\", \"colour_matrix\": \"bt601\", \"colour_range\": \"limited\", "
            "\"sample_aspect_ratio\": \"1:1\", \"damaged_packets\": 0, "
            "\"sound_window\": null}\n");
  // A SoundTrace's window, as the plug-in clamps it, stays with the clip through later filters.
  const ToolResult traced = Tool("info -e 'TestSource(width=64, height=48).SoundTrace(frames=12).CacheAudio()' --json");
  EXPECT_NE(traced.out.find("\"sound_window\": 10}"), std::string::npos) << traced.out << traced.err;
  const ToolResult text = Tool("info -e 'TestSource(audio=false)'");
  ASSERT_EQ(text.status, 0) << text.err;
  // The default TestSource has 250 frames, which at 25 fps is shown as 0:00:10.000. The padding
  // after the colon is part of the expected text.
  EXPECT_NE(text.out.find("num_frames:               250 (0:00:10.000)\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("audio_samples_per_second: 0 (no audio)\n"), std::string::npos) << text.out;
}

TEST_F(EndToEnd, InfoOfAnMp4) {
  Mp4();
  const ToolResult info = Tool("info --json -e " + Quoted("MediaSource(\"clip.mp4\")"));
  ASSERT_EQ(info.status, 0) << info.err;
  // 50 frames at 25 fps is the 2 s clip that Mp4() makes. Only this run of fields is matched, not
  // the whole JSON line.
  EXPECT_NE(info.out.find("\"width\": 64, \"height\": 48, \"fps_numerator\": 25, \"fps_denominator\": 1, \"num_frames\": 50"),
            std::string::npos) << info.out;
  EXPECT_NE(info.out.find("\"audio_samples_per_second\": 48000"), std::string::npos) << info.out;
}

// A Y4M picture goes through the tool unchanged, whole or in part, to a file or to standard output.
TEST_F(EndToEnd, Y4mRoundTripIsByteExact) {
  const auto source = ParseY4m(ReadBytes(Y4m()));
  ASSERT_EQ(source.frames.size(), 25u);
  const std::string script = "MediaSource(\"picture.y4m\")";
  // Only the frames are compared with the source. The header is checked on its own, as an exact
  // string.
  const auto copy = ParseY4m(Render(script, "copy.y4m"));
  EXPECT_EQ(copy.header, "YUV4MPEG2 W64 H48 F25:1 Ip A1:1 C420jpeg");
  EXPECT_EQ(copy.frames, source.frames);
  EXPECT_EQ(Probe(dir / "copy.y4m", "v:0", "stream=nb_read_frames"), "25");

  // Writing to stdout must give exactly the same bytes as writing to the file, header included.
  EXPECT_EQ(Render(script, "-"), ReadBytes(dir / "copy.y4m"));

  // With --start 2 --count 3, the output holds source frames 2, 3 and 4.
  const auto part = ParseY4m(Render(script, "part.y4m", "--start 2 --count 3"));
  ASSERT_EQ(part.frames.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(part.frames[i], source.frames[2 + i]) << "frame " << i;
}

// SoundTrace on a picture and its sound from separate files: the picture is copied whole and the strip
// below it has its white border lines.
TEST_F(EndToEnd, SoundTraceStripOverAY4mAndWavPair) {
  // The comma operator calls both helpers, which create picture.y4m and sound.wav in the test
  // directory.
  Y4m(), Wav();
  const auto source = ParseY4m(ReadBytes(dir / "picture.y4m"));
  const auto traced = ParseY4m(
      Render("AudioDub(MediaSource(\"picture.y4m\"), MediaSource(\"sound.wav\"))\nSoundTrace(height=20)", "trace.y4m"));
  // The height is the 48 picture rows plus the 20 strip rows, giving H68.
  EXPECT_EQ(traced.header, "YUV4MPEG2 W64 H68 F25:1 Ip A1:1 C420jpeg");
  ASSERT_EQ(traced.frames.size(), 25u);
  // The picture's luma is 64 × 48 = 3072 bytes. Each frame starts with the 64 × 68 luma plane, so
  // the strip's rows begin at byte 3072.
  const size_t w = 64, picture = w * 48, panel_rows = 20;
  for (size_t n = 0; n < traced.frames.size(); ++n) {
    SCOPED_TRACE("frame " + std::to_string(n));
    const std::string& frame = traced.frames[n];
    EXPECT_EQ(frame.compare(0, picture, source.frames[n], 0, picture), 0) << "the picture's luma is changed";
    EXPECT_EQ(frame.substr(picture, w), std::string(w, '\xFF')) << "top border";
    // The strip's last row is row 19 of the strip, at offset 3072 + 19 × 64 = 4288.
    EXPECT_EQ(frame.substr(picture + (panel_rows - 1) * w, w), std::string(w, '\xFF')) << "bottom border";
    // The output luma plane is 64 × 68 = 4352 bytes. Each output chroma plane is 32 × 34 = 1088
    // bytes, and each source chroma plane is 32 × 24 = 768 bytes. So the source's U plane (offset
    // 3072) and V plane (offset 3840) must reappear unchanged as the first 768 bytes of the output
    // planes at 4352 and 5440.
    const size_t luma = w * 68, chroma_picture = 32 * 24, chroma_plane = 32 * 34;
    for (size_t plane = 0; plane < 2; ++plane)
      EXPECT_EQ(frame.compare(luma + plane * chroma_plane, chroma_picture, source.frames[n],
                              picture + plane * chroma_picture, chroma_picture), 0) << "chroma plane " << plane;
  }
}

TEST_F(EndToEnd, WavKeepsTheSamples) {
  Wav();
  const std::string copy = Render("MediaSource(\"sound.wav\")", "copy.wav");
  // WavData compares only the sample payload, so the two files' headers may differ.
  EXPECT_EQ(WavData(copy), WavData(ReadBytes(dir / "sound.wav")));
  EXPECT_EQ(Probe(dir / "copy.wav", "a:0", "stream=codec_name,sample_rate,channels"), "pcm_s16le\n48000\n2");
}

TEST_F(EndToEnd, WavInEverySampleType) {
  struct Case {
    const char* sample_type;
    const char* codec;
    size_t bytes;  // of one sample of one channel
  };
  // 32bit and float both take 4 bytes per sample, so only the codec name tells them apart.
  for (const Case& c : {Case{"8bit", "pcm_u8", 1}, Case{"16bit", "pcm_s16le", 2}, Case{"24bit", "pcm_s24le", 3},
                        Case{"32bit", "pcm_s32le", 4}, Case{"float", "pcm_f32le", 4}}) {
    SCOPED_TRACE(c.sample_type);
    const std::string file = std::string(c.sample_type) + ".wav";
    const std::string wav = Render("TestSource(frames=5, channels=3, sample_type=\"" + std::string(c.sample_type) + "\")", file);
    // 5 frames at 25 fps is 0.2 s, or 9600 samples per channel. For 24bit that is 9600 × 3
    // channels × 3 bytes = 86400 bytes.
    EXPECT_EQ(WavData(wav).size(), 9600 * 3 * c.bytes);  // 5 frames at 25 fps of 48 kHz
    EXPECT_EQ(Probe(dir / file, "a:0", "stream=codec_name,sample_rate,channels"), std::string(c.codec) + "\n48000\n3");
  }
}

TEST_F(EndToEnd, PngSnapshot) {
  // --start 7 selects frame 7 as the single picture. The height of 96 is the 48 picture rows plus
  // a 48-row strip.
  Render("TestSource(width=64, height=48).SoundTrace", "snap.png", "--start 7");
  EXPECT_EQ(Probe(dir / "snap.png", "v:0", "stream=codec_name,width,height,pix_fmt"), "png\n64\n96\nrgb24");
}

// A 48-row picture caps the strip at 48 rows. The MKV holds FFV1 and FLAC by default: its decoded picture equals the Y4M render of the same script.
TEST_F(EndToEnd, MkvIsLosslessByDefault) {
  const std::string script = "TestSource(width=64, height=48, frames=10).CacheAudio().SoundTrace(frames=3)";
  Render(script, "out.mkv");
  // The height of 96 comes from the 48-row cap on the strip, even though SoundTrace asks for only
  // 3 frames.
  EXPECT_EQ(Probe(dir / "out.mkv", "v:0", "stream=codec_name,width,height,nb_read_frames"), "ffv1\n64\n96\n10");
  EXPECT_EQ(Probe(dir / "out.mkv", "a:0", "stream=codec_name,sample_rate,channels"), "flac\n48000\n2");
  const auto y4m = ParseY4m(Render(script, "out.y4m"));
  std::string planes;
  // Joining every frame's planes in order gives the same layout as ffmpeg's raw yuv420p output.
  for (const std::string& frame : y4m.frames) planes += frame;
  const ToolResult decoded = test_support::RunShell("ffmpeg -nostdin -v error -i " + Quoted((dir / "out.mkv").string()) +
                                                    " -f rawvideo -pix_fmt yuv420p -");
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  // The bytes are compared with == inside EXPECT_TRUE so that a failure prints the two sizes
  // rather than both byte strings.
  EXPECT_TRUE(decoded.out == planes) << "decoded " << decoded.out.size() << " bytes, rendered " << planes.size();
}

TEST_F(EndToEnd, MkvFromAnMp4WithChosenEncoders) {
  Mp4();
  Render("MediaSource(\"clip.mp4\").SoundTrace", "out.mkv", "--vcodec libx264 --acodec aac");
  // ffprobe reports libx264's output as h264. The 50 frames and the strip height of 96 must carry
  // over from the MP4.
  EXPECT_EQ(Probe(dir / "out.mkv", "v:0", "stream=codec_name,width,height,nb_read_frames"), "h264\n64\n96\n50");
  EXPECT_EQ(Probe(dir / "out.mkv", "a:0", "stream=codec_name"), "aac");
}

}  // namespace
