/*
 * Turns a clip's VideoInfo and ClipProperties into the text the info command prints, either as one
 * JSON line or as aligned name and value lines. Names of pixel and sample types come from the
 * format tables, and numbers missing from those tables read as "unknown". Rates and durations are
 * derived from the VideoInfo fractions. The text form shows picture properties only when the clip
 * has video, and adds the audio offset and sound window only when there is audio or a window.
 */
#include "frameserver/cli/clip_info.h"

#include <cinttypes>
#include <cstdio>
#include <utility>
#include <vector>

#include "frameserver/env/text.h"
#include "frameserver/formats/pixel_formats.h"
#include "frameserver/formats/sample_formats.h"

namespace frameserve {
namespace {

// "0:01:02.500" for 62.5 seconds.
std::string Duration(double seconds) { return FormatDuration(seconds, 3); }

std::string SampleTypeName(int sample_type) {
  const SampleFormat* format = FindSampleFormat(sample_type);
  return format ? std::string(format->description) : "unknown";
}

std::string FrameRate(const VideoInfo& vi) {
  char text[64];
  // Callers use this only when both rate parts are non-zero; 30000/1001 prints "29.970 fps".
  std::snprintf(text, sizeof text, "%.3f fps", static_cast<double>(vi.fps_numerator) / vi.fps_denominator);
  return text;
}

// How far apart the file's streams start; the clip's audio is shifted by it.
std::string AudioOffset(double seconds) {
  char text[96];
  // Anything under half a millisecond would print as +0.000 or -0.000, so it is named as no
  // offset.
  if (std::abs(seconds) < 0.0005) return "0.000 s (audio and picture start together)";
  // The sign is always printed: 0.0421 gives "+0.042 s (the audio starts after the picture)".
  std::snprintf(text, sizeof text, "%+.3f s (the audio starts %s the picture)", seconds, seconds > 0 ? "after" : "before");
  return text;
}

// JSON's short names: "progressive", "tff", "bff".
const char* FieldOrderTag(FieldOrder order) {
  return order == FieldOrder::kTopFirst ? "tff" : order == FieldOrder::kBottomFirst ? "bff" : "progressive";
}

}  // namespace

std::string PixelTypeName(const VideoInfo& vi) {
  // Empty for no video, which InfoText shows as "(no video)" and InfoJson as an empty string.
  if (!vi.HasVideo()) return "";
  const PixelFormat* format = FindPixelFormat(vi.pixel_type);
  return format ? std::string(format->name) : "unknown";
}

std::string InfoJson(const VideoInfo& vi, const ClipProperties& p) {
  char text[1024];
  std::snprintf(text, sizeof text,
                "{\"width\": %d, \"height\": %d, \"fps_numerator\": %u, \"fps_denominator\": %u, \"num_frames\": %d, "
                "\"pixel_type\": \"%s\", \"audio_samples_per_second\": %d, \"sample_type\": %d, \"nchannels\": %d, "
                "\"num_audio_samples\": %" PRId64 ", \"variable_frame_rate\": %s, \"audio_offset\": %.6f, "
                "\"rotation\": %d, \"field_order\": \"%s\", \"colour_matrix\": \"%s\", \"colour_range\": \"%s\", "
                "\"sample_aspect_ratio\": \"%d:%d\", \"damaged_packets\": %" PRId64 ", \"sound_window\": %s}\n",
                vi.width, vi.height, vi.fps_numerator, vi.fps_denominator, vi.num_frames, PixelTypeName(vi).c_str(),
                vi.audio_samples_per_second, vi.sample_type, vi.nchannels, vi.num_audio_samples,
                p.variable_rate ? "true" : "false", p.audio_offset, p.rotation, FieldOrderTag(p.field_order),
                std::string(MatrixName(p.matrix)).c_str(), p.full_range ? "full" : "limited", p.sample_aspect.num,
                p.sample_aspect.den, p.damaged_packets, p.sound_window ? std::to_string(*p.sound_window).c_str() : "null");
  return text;
}

std::string InfoText(const VideoInfo& vi, const ClipProperties& p) {
  // A zero in either part means no rate, so frame rate and duration are left off rather than
  // divided by zero.
  const bool has_rate = vi.fps_numerator != 0 && vi.fps_denominator != 0;
  const std::string pixel_type = PixelTypeName(vi);
  // Example: 300 frames at 30000/1001 give 300 × 1001 / 30000 = 10.01 s, shown after the frame
  // count.
  const std::vector<std::pair<std::string, std::string>> lines = {
      {"width", std::to_string(vi.width)},
      {"height", std::to_string(vi.height)},
      {"fps_numerator", std::to_string(vi.fps_numerator)},
      {"fps_denominator", std::to_string(vi.fps_denominator) + (has_rate ? " (" + FrameRate(vi) + ")" : "")},
      {"num_frames", std::to_string(vi.num_frames) +
                         (has_rate ? " (" + Duration(double(vi.num_frames) * vi.fps_denominator / vi.fps_numerator) + ")" : "")},
      {"pixel_type", pixel_type.empty() ? "(no video)" : pixel_type},
      {"audio_samples_per_second", vi.HasAudio() ? std::to_string(vi.audio_samples_per_second) : "0 (no audio)"},
      {"sample_type", std::to_string(vi.sample_type) + " (" + SampleTypeName(vi.sample_type) + ")"},
      {"nchannels", std::to_string(vi.nchannels)},
      {"num_audio_samples", std::to_string(vi.num_audio_samples) +
                                (vi.audio_samples_per_second > 0
                                     ? " (" + Duration(double(vi.num_audio_samples) / vi.audio_samples_per_second) + ")"
                                     : "")},
  };
  // Stays empty for a clip without video, so only the shared lines are printed.
  std::vector<std::pair<std::string, std::string>> picture;
  if (vi.HasVideo()) {
    picture = {
        {"frame_timing", p.variable_rate ? "variable, served at a constant " + (has_rate ? FrameRate(vi) : "rate") : "constant"},
        {"rotation", std::to_string(p.rotation) + (p.rotation ? " (turned counter-clockwise to stand upright)" : "")},
        {"field_order", std::string(FieldOrderName(p.field_order))},
        {"colour_matrix", std::string(MatrixName(p.matrix))},
        {"colour_range", p.full_range ? "full (0-255)" : "limited (16-235)"},
        {"sample_aspect_ratio", std::to_string(p.sample_aspect.num) + ":" + std::to_string(p.sample_aspect.den) +
                                    (p.sample_aspect == AspectRatio{} ? " (square pixels)" : "")},
        {"damaged_packets", std::to_string(p.damaged_packets) +
                                (p.damaged_packets ? " (passed over or concealed, as ffmpeg does)" : "")},
    };
    // Inserted second, right after frame_timing, and only when there is audio to be offset.
    if (vi.HasAudio()) picture.insert(picture.begin() + 1, {"audio_offset", AudioOffset(p.audio_offset)});
    if (p.sound_window)
      picture.push_back({"sound_window", std::to_string(*p.sound_window) + " frames on each side (SoundTrace)"});
  }
  std::string text;
  // The name and its padding fill 25 characters before the value, so values line up: width (5
  // characters) gets 20 spaces, audio_samples_per_second (24) gets one.
  for (const auto& list : {lines, picture})
    for (const auto& [name, value] : list) text += name + ":" + std::string(25 - name.size(), ' ') + value + "\n";
  return text;
}

}  // namespace frameserve
