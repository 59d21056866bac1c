// DelayAudio(clip, seconds): the sound later by a positive delay, earlier by a negative one. Silence
// of the sample type comes in at one end and what moves past the other is gone: the clip keeps its
// length in samples, and its picture is untouched.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "frameserver/env/errors.h"
#include "frameserver/filters/filter_functions.h"
#include "host/audio_span.h"

namespace frameserve {
namespace {

class DelayAudio final : public GenericVideoFilter {
 public:
  DelayAudio(PClip child, int64_t delay) : GenericVideoFilter(std::move(child)), delay_(delay) {}

  // Sample s is the child's s - delay. Only the child's own samples that stay inside the clip are
  // asked of it: what a source gives past its ends differs from source to source.
  void GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) override {
    const int64_t length = vi.num_audio_samples;
    const int64_t first = delay_ > 0 ? delay_ : 0, end = delay_ < 0 ? length + delay_ : length;
    ServeAudio(buf, start, count, first, end, vi,
               [&](uint8_t* out, int64_t from, int64_t n) { child->GetAudio(out, from - delay_, n, env); });
  }

 private:
  int64_t delay_;  // in samples
};

[[noreturn]] void Fail(const std::string& what) { throw ScriptError("DelayAudio: " + what); }

__int128 PowerOfTen(int exponent) {
  __int128 power = 1;
  for (int i = 0; i < exponent; ++i) power *= 10;
  return power;
}

// The delay in whole samples: seconds x rate, truncated toward zero as ffmpeg's adelay truncates its
// delays (37 ms at 44100 Hz is 1631.7 samples: 1631), and alike for a negative delay, so that a delay
// and its opposite cancel. A script's number reaches us as a float, which holds 0.021 as
// 0.0209999997: the seconds are taken as the shortest decimal that float stands for, the number as
// written, and multiplied exactly. Far past the length of any clip, the result is only large.
__int128 DelaySamples(float seconds, int rate) {
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text - 1, seconds, std::chars_format::scientific);
  *written.ptr = '\0';
  // "-3.7e-02": the digits without the point make a whole number, scaled by the exponent less the
  // digits after the point. A float has at most nine significant digits.
  __int128 digits = 0;
  int after_point = 0;
  bool in_fraction = false;
  const char* p = text + (text[0] == '-');
  for (; *p != 'e'; ++p) {
    if (*p == '.') {
      in_fraction = true;
      continue;
    }
    digits = digits * 10 + (*p - '0');
    after_point += in_fraction;
  }
  const int scale = std::atoi(p + 1) - after_point;
  const __int128 sign = text[0] == '-' ? -1 : 1;
  // A float is below 2^128 (10^38.5); nine digits at 2^31 Hz need 10^19 of room: past 10^18, clamp.
  if (scale > 18) return sign * PowerOfTen(37);
  if (scale >= 0) return sign * digits * rate * PowerOfTen(scale);
  if (scale < -37) return 0;
  return sign * (digits * rate / PowerOfTen(-scale));
}

std::string Seconds(double seconds) {
  char text[48];
  std::snprintf(text, sizeof text, "%.3f s", seconds);
  return text;
}

}  // namespace

AVSValue CreateDelayAudio(AVSValue args, void*, IScriptEnvironment*) {
  PClip clip = args[0].AsClip();
  const VideoInfo& vi = clip->GetVideoInfo();
  if (!vi.HasAudio()) Fail("the clip has no audio");
  const auto seconds = static_cast<float>(args[1].AsFloat(0));
  if (!std::isfinite(seconds)) Fail("the delay must be a finite number of seconds");
  const __int128 delay = DelaySamples(seconds, vi.audio_samples_per_second);
  if (delay > vi.num_audio_samples || -delay > vi.num_audio_samples)
    Fail("a delay of " + Seconds(seconds) + " is longer than the clip's audio (" +
         Seconds(static_cast<double>(vi.num_audio_samples) / vi.audio_samples_per_second) + ")");
  return new DelayAudio(std::move(clip), static_cast<int64_t>(delay));
}

}  // namespace frameserve
