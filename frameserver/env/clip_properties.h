// What the host knows about a clip's picture and timeline beyond its VideoInfo: how to read its colours,
// how its fields are ordered, what was done to line it up with the file. A source sets them; a filter's
// result inherits them from its first clip argument.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace frameserve {

enum class ColourMatrix { kBt601, kBt709, kBt2020 };
enum class FieldOrder { kProgressive, kTopFirst, kBottomFirst };

// The shape of a pixel, width over height, in lowest terms: 16:15 for PAL 4:3, 1:1 for square pixels.
struct AspectRatio {
  int num = 1;
  int den = 1;
  bool operator==(const AspectRatio&) const = default;
};
// num:den in lowest terms; 1:1 for a ratio that is not positive.
AspectRatio ReducedAspect(int64_t num, int64_t den);

struct ClipProperties {
  ColourMatrix matrix = ColourMatrix::kBt601;  // how Y'CbCr turns into R'G'B'
  bool full_range = false;                      // 0-255 rather than 16-235 (chroma 16-240)
  FieldOrder field_order = FieldOrder::kProgressive;
  int rotation = 0;  // degrees turned counter-clockwise to stand the picture upright, as ffprobe's rotation
  bool variable_rate = false;   // the source's frame durations vary; frames are served at the clip's rate
  double audio_offset = 0;      // seconds by which the audio stream starts after the video (negative: before)
  AspectRatio sample_aspect;    // of the picture as served (a turned picture's pixels turn too)
  int64_t damaged_packets = 0;  // packets of the served tracks the demuxer could not read whole, and failed reads
  // Frames of sound on each side of the current one that the plug-in's SoundTrace draws, as it clamps
  // them; empty for a clip that no SoundTrace made. The preview listens to the same window.
  std::optional<int> sound_window;
};

// "bt601", "bt709", "bt2020": as ffprobe names them.
std::string_view MatrixName(ColourMatrix matrix);
// "progressive", "top field first", "bottom field first".
std::string_view FieldOrderName(FieldOrder order);

}  // namespace frameserve
