/*
 * Checks how frameserve turns a VideoInfo and the ClipProperties beside it into the info command's
 * two forms, a one-line JSON object and aligned text lines, and how pixel types are named. The
 * text form adds readable values in parentheses, such as rates, durations and what a code means.
 * It leaves out lines that have nothing to describe, such as an audio offset without audio or
 * frame timing without a picture.
 */
#include "frameserver/cli/clip_info.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_clip.h"

namespace {

using test_support::Video;
using test_support::WithAudio;

TEST(ClipInfo, JsonHasEveryProperty) {
  // The expected JSON shows a frame rate of 25/1 here, so 250 frames last 10 s and
  // num_audio_samples is 10 × 48000 = 480000.
  const VideoInfo vi = WithAudio(Video(640, 480, kPixelTypeYV12, 250), 48000, 2, kSampleInt16);
  frameserve::ClipProperties props;
  props.variable_rate = true;
  props.audio_offset = -0.021333;
  props.rotation = 90;
  props.field_order = frameserve::FieldOrder::kBottomFirst;
  props.matrix = frameserve::ColourMatrix::kBt709;
  props.sample_aspect = {16, 15};
  props.damaged_packets = 3;
  // sound_window comes last in the JSON; the exact text in TextLinesWithDurations, where it is not
  // set, has no such line.
  props.sound_window = 4;
  // colour_range reads limited because full_range was left unset.
  EXPECT_EQ(frameserve::InfoJson(vi, props),
            "{\"width\": 640, \"height\": 480, \"fps_numerator\": 25, \"fps_denominator\": 1, \"num_frames\": 250, "
            "\"pixel_type\": \"YV12\", \"audio_samples_per_second\": 48000, \"sample_type\": 2, \"nchannels\": 2, "
            "\"num_audio_samples\": 480000, \"variable_frame_rate\": true, \"audio_offset\": -0.021333, "
            "\"rotation\": 90, \"field_order\": \"bff\", \"colour_matrix\": \"bt709\", \"colour_range\": \"limited\", "
            "\"sample_aspect_ratio\": \"16:15\", \"damaged_packets\": 3, "
            "\"sound_window\": 4}\n");
  EXPECT_NE(frameserve::InfoText(vi, props).find("sound_window:             4 frames on each side (SoundTrace)\n"),
            std::string::npos);
}

TEST(ClipInfo, PixelTypeNames) {
  EXPECT_EQ(frameserve::PixelTypeName(Video(8, 8, kPixelTypeYUY2)), "YUY2");
  EXPECT_EQ(frameserve::PixelTypeName(Video(8, 8, kPixelTypeYV12)), "YV12");
  EXPECT_EQ(frameserve::PixelTypeName(Video(8, 8, kPixelTypeI420)), "I420");
  EXPECT_EQ(frameserve::PixelTypeName(Video(8, 8, kPixelTypeRGB32)), "RGB32");
  EXPECT_EQ(frameserve::PixelTypeName(VideoInfo{}), "");
}

TEST(ClipInfo, TextLinesWithDurations) {
  // At 30000/1001 fps, 1501 × 1001 / 30000 = 50.083 s, and 2205000 samples / 44100 = 50.000 s,
  // both printed as h:mm:ss.mmm.
  const VideoInfo vi = WithAudio(Video(720, 576, kPixelTypeYUY2, 1501, 30000, 1001), 44100, 1, kSampleFloat, 2205000);
  frameserve::ClipProperties props;
  props.variable_rate = true;
  props.audio_offset = 0.5;
  props.field_order = frameserve::FieldOrder::kTopFirst;
  props.full_range = true;
  // Properties left unset still print here: rotation 0, the bt601 matrix, 1:1 aspect and 0 damaged
  // packets. A positive offset reads as audio that starts after the picture.
  EXPECT_EQ(frameserve::InfoText(vi, props),
            "width:                    720\n"
            "height:                   576\n"
            "fps_numerator:            30000\n"
            "fps_denominator:          1001 (29.970 fps)\n"
            "num_frames:               1501 (0:00:50.083)\n"
            "pixel_type:               YUY2\n"
            "audio_samples_per_second: 44100\n"
            "sample_type:              16 (32-bit float)\n"
            "nchannels:                1\n"
            "num_audio_samples:        2205000 (0:00:50.000)\n"
            "frame_timing:             variable, served at a constant 29.970 fps\n"
            "audio_offset:             +0.500 s (the audio starts after the picture)\n"
            "rotation:                 0\n"
            "field_order:              top field first\n"
            "colour_matrix:            bt601\n"
            "colour_range:             full (0-255)\n"
            "sample_aspect_ratio:      1:1 (square pixels)\n"
            "damaged_packets:          0\n");
  // 90000 frames at 25 fps are 3600 s, printed as 1:00:00.000.
  const std::string silent = frameserve::InfoText(Video(8, 8, kPixelTypeYV12, 90000), {});
  EXPECT_NE(silent.find("num_frames:               90000 (1:00:00.000)\n"), std::string::npos) << silent;
  EXPECT_NE(silent.find("audio_samples_per_second: 0 (no audio)\n"), std::string::npos) << silent;
  EXPECT_EQ(silent.find("audio_offset"), std::string::npos) << silent;  // no audio to be offset
  // A default VideoInfo with audio added stands for a clip with sound and no picture.
  const std::string sound = frameserve::InfoText(WithAudio(VideoInfo{}, 44100, 1, kSampleFloat, 100), {});
  EXPECT_EQ(sound.find("frame_timing"), std::string::npos) << sound;  // nothing of a picture without one
}

}  // namespace
