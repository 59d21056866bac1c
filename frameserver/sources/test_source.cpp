// TestSource: a synthetic clip, the same bytes on every run, for demos, tests and benchmarks.
#include <algorithm>
#include <string>

#include "frameserver/env/errors.h"
#include "frameserver/formats/pixel_formats.h"
#include "frameserver/formats/sample_formats.h"
#include "frameserver/frames/frame_pool.h"
#include "frameserver/sources/source_functions.h"
#include "frameserver/sources/test_pattern.h"
#include "frameserver/sources/test_tone.h"
#include "host/audio_math.h"
#include "host/audio_span.h"

namespace frameserve {
namespace {

// Both CheckAudio and the message it gives use this upper bound.
constexpr int kMaxChannels = 8;

class TestSource final : public IClip {
 public:
  explicit TestSource(const VideoInfo& vi)
      : vi_(vi), pattern_(vi), tone_(vi.audio_samples_per_second, vi.nchannels, vi.sample_type) {}

  PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
    PVideoFrame frame = env->NewVideoFrame(vi_);
    // Frame numbers outside the clip draw the nearest end: -3 draws frame 0, and 300 of 250 frames
    // draws frame 249.
    pattern_.Draw(*frame.get(), std::clamp(n, 0, vi_.num_frames - 1));
    return frame;
  }
  bool GetParity(int) override { return false; }
  void GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment*) override {
    // Without audio the buffer is left as it is.
    if (!vi_.HasAudio()) return;
    // Passes the clip's sample span 0 to num_audio_samples, and TestTone renders each requested
    // piece from its absolute sample position, so a run is the same whatever the request sizes.
    ServeAudio(buf, start, count, 0, vi_.num_audio_samples, vi_,
               [&](uint8_t* out, int64_t from, int64_t n) { tone_.Write(out, from, n); });
  }
  void SetCacheHints(int, int) override {}
  const VideoInfo& GetVideoInfo() override { return vi_; }

 private:
  VideoInfo vi_;
  TestPattern pattern_;
  TestTone tone_;
};

[[noreturn]] void Fail(const std::string& what) { throw ScriptError("TestSource: " + what); }

int SampleTypeByName(const char* name) {
  const SampleFormat* format = SampleFormatNamed(name);
  return format ? format->layout.code : 0;
}

void CheckPicture(const VideoInfo& vi, const char* pixel_type) {
  // PixelTypeByName gives kPixelTypeNone for a name it does not know, so this is checked before
  // the layout is looked up.
  if (vi.pixel_type == kPixelTypeNone)
    Fail(std::string("unknown pixel_type '") + pixel_type + "' (YUY2, YV12, I420 or RGB32)");
  const std::string size = std::to_string(vi.width) + "x" + std::to_string(vi.height);
  if (vi.width <= 0 || vi.height <= 0) Fail("width and height must be positive, got " + size);
  // Chroma is shared by two columns (and two rows in 4:2:0): an odd size would leave a pixel without it.
  const PixelLayout& layout = PixelFormatOf(vi.pixel_type).layout;
  // A shift of 1 asks for a multiple of 2, so YV12 at 641 wide fails; RGB32 has shift 0 and takes
  // any width.
  if (vi.width % (1 << layout.chroma_shift_x)) Fail(std::string(pixel_type) + " needs an even width, got " + size);
  if (vi.height % (1 << layout.chroma_shift_y)) Fail(std::string(pixel_type) + " needs an even height, got " + size);
  // LayoutFor's own Error is thrown again as a ScriptError carrying the TestSource prefix.
  try {
    LayoutFor(vi, 16);
  } catch (const Error& error) {
    Fail(error.what());
  }
}

void CheckAudio(int rate, int channels, const char* sample_type, int code) {
  // Code 0 is how SampleTypeByName reports an unknown name.
  if (code == 0) Fail(std::string("unknown sample_type '") + sample_type + "' (8bit, 16bit, 24bit, 32bit or float)");
  if (rate < 1) Fail("audio_rate must be positive, got " + std::to_string(rate));
  if (channels < 1 || channels > kMaxChannels)
    Fail("channels must be 1 to " + std::to_string(kMaxChannels) + ", got " + std::to_string(channels));
}

// The samples that cover every frame: rate x frames x denominator / numerator, exactly.
int64_t AudioLength(const VideoInfo& vi) {
  // With 48000 Hz, 25/1 fps and 250 frames this gives 48000 × 250 × 1 / 25 = 480000 samples; a
  // negative result means it overflowed.
  const int64_t samples = CheckedFrameSpan(vi, vi.num_frames, INT64_MAX);
  if (samples < 0) Fail("the audio of " + std::to_string(vi.num_frames) + " frames is too long");
  return samples;
}

}  // namespace

AVSValue CreateTestSource(AVSValue args, void*, IScriptEnvironment*) {
  const char* pixel_type = args[2].AsString("YV12");
  const int fps_numerator = args[3].AsInt(25), fps_denominator = args[4].AsInt(1);
  const int rate = args[6].AsInt(48000), channels = args[7].AsInt(2);
  const char* sample_type = args[8].AsString("16bit");
  const bool audio = args[9].AsBool(true);

  VideoInfo vi;
  vi.width = args[0].AsInt(640);
  vi.height = args[1].AsInt(480);
  vi.pixel_type = PixelTypeByName(pixel_type);
  CheckPicture(vi, pixel_type);
  if (fps_numerator <= 0 || fps_denominator <= 0)
    Fail("fps_numerator and fps_denominator must be positive, got " + std::to_string(fps_numerator) + "/" +
         std::to_string(fps_denominator));
  // Both values are positive by now, so the unsigned casts keep them.
  vi.fps_numerator = static_cast<unsigned>(fps_numerator);
  vi.fps_denominator = static_cast<unsigned>(fps_denominator);
  vi.num_frames = args[5].AsInt(250);
  if (vi.num_frames < 1) Fail("frames must be at least 1, got " + std::to_string(vi.num_frames));

  // The sample type and rate are checked even when audio is off, so a bad sample_type fails either
  // way.
  const int code = SampleTypeByName(sample_type);
  CheckAudio(rate, channels, sample_type, code);
  if (audio) {
    vi.audio_samples_per_second = rate;
    vi.nchannels = channels;
    vi.sample_type = code;
    // AudioLength reads the rate, fps and num_frames, so it must come after all three are set.
    vi.num_audio_samples = AudioLength(vi);
  }
  return new TestSource(vi);
}

}  // namespace frameserve
