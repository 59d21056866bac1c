// MediaSource on files that are damaged, cut short or odd, and on names that are no media file at all,
// against what ffmpeg and ffprobe make of the same files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/frameserver/sources/media_files.h"
#include "tests/frameserver/sources/sources_fixture.h"

namespace {

using frameserve::FieldOrder;
using test_support::CommandOutput;
using test_support::MediaPath;
using test_support::Md5;

class MediaDamage : public test_support::SourcesTest {
 protected:
  PClip Open(const std::string& name) { return CallClip("MediaSource", {{"", MediaPath(name).c_str()}}); }
};


// The frames ffmpeg decodes, each by its time in frames from the first, which with passthrough timing
// is its presentation timestamp: a damaged file shows gaps where a picture did not decode.
std::vector<std::pair<int, std::string>> FfmpegFramesByTime(const std::string& path) {
  std::istringstream lines(
      CommandOutput("ffmpeg -v error -i " + path + " -map 0:v:0 -vsync passthrough -pix_fmt yuv420p -f framemd5 -"));
  std::vector<std::pair<int, std::string>> frames;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string stream, dts, pts;
    std::getline(fields, stream, ',');
    std::getline(fields, dts, ',');
    std::getline(fields, pts, ',');
    frames.emplace_back(std::stoi(pts), line.substr(line.rfind(',') + 2));
  }
  return frames;
}

// A file cut short serves at least what ffmpeg decodes of it, less one frame; a damaged one opens; and
// wherever ffmpeg shows a picture, the clip shows the same one at that moment.
TEST_F(MediaDamage, DamagedFilesServeWhatFfmpegDecodes) {
  for (const char* name : {"cut_faststart.mp4", "noisy.ts"}) {
    SCOPED_TRACE(name);
    const PClip clip = Open(name);
    const std::vector<std::pair<int, std::string>> reference = FfmpegFramesByTime(MediaPath(name));
    const int frames = clip->GetVideoInfo().num_frames;
    EXPECT_GE(frames, static_cast<int>(reference.size()) - 1);
    EXPECT_GT(PropertiesOf(clip).damaged_packets, 0);
    int wrong = 0;
    for (const auto& [time, sum] : reference) wrong += time >= frames || Md5(Bytes(clip->GetFrame(time, &env))) != sum;
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(clip->GetVideoInfo().num_audio_samples, 0);
  }
}

// ffprobe's field order of a file's first decoded picture: "1,0" is interlaced, bottom field first.
std::string PictureFields(const std::string& path) {
  return CommandOutput("ffprobe -v error -select_streams v:0 -show_entries frame=interlaced_frame,top_field_first "
                       "-read_intervals %+#1 -of csv=p=0 " + path).substr(0, 3);
}

// The decoded pictures' field order wins over a container that says nothing (DV) or the opposite (H.264
// in Matroska, marked "top coded first, bottom shown first"); the pixels' shape is the stream's.
TEST_F(MediaDamage, FieldOrderAndPixelShapeComeFromTheStream) {
  const std::string dv = MediaPath("corpus_dv.dv"), tff = MediaPath("tff.mkv");
  EXPECT_EQ(PictureFields(dv), "1,0");
  EXPECT_EQ(PictureFields(tff), "1,1");
  EXPECT_EQ(CommandOutput("ffprobe -v error -show_entries stream=field_order -of csv=p=0 " + tff), "tb\n");
  EXPECT_EQ(PropertiesOf(Open("corpus_dv.dv")).field_order, FieldOrder::kBottomFirst);
  EXPECT_EQ(PropertiesOf(Open("tff.mkv")).field_order, FieldOrder::kTopFirst);
  EXPECT_EQ(CommandOutput("ffprobe -v error -show_entries stream=sample_aspect_ratio -of csv=p=0 " + dv), "16:15\n");
  EXPECT_EQ(PropertiesOf(Open("corpus_dv.dv")).sample_aspect, (frameserve::AspectRatio{16, 15}));
  EXPECT_EQ(PropertiesOf(Open("corpus_h264.mkv")).sample_aspect, (frameserve::AspectRatio{1, 1}));
}

TEST_F(MediaDamage, OneFrameTakesItsStreamsNominalRate) {
  const std::string path = MediaPath("one_frame_ntsc.mp4");
  EXPECT_EQ(CommandOutput("ffprobe -v error -show_entries stream=r_frame_rate -of csv=p=0 " + path), "30000/1001\n");
  const VideoInfo& vi = Open("one_frame_ntsc.mp4")->GetVideoInfo();
  EXPECT_EQ(vi.num_frames, 1);
  EXPECT_EQ(vi.fps_numerator, 30000u);
  EXPECT_EQ(vi.fps_denominator, 1001u);
}

// Every pixel of an odd-sized picture as ffmpeg gives it: 17x9 chroma, the last column and row their own.
TEST_F(MediaDamage, OddSizedPictureIsFfmpegsToTheLastPixel) {
  const std::string path = MediaPath("odd33x17.mkv");
  const std::string raw = CommandOutput("ffmpeg -v error -i " + path + " -f rawvideo -pix_fmt yuv420p -");
  const size_t frame_bytes = 33 * 17 + 2 * 17 * 9;
  ASSERT_EQ(raw.size(), 10 * frame_bytes);
  const PClip clip = Open("odd33x17.mkv");
  for (const int n : {0, 9, 4}) {
    SCOPED_TRACE(n);
    const std::string expected = raw.substr(static_cast<size_t>(n) * frame_bytes, frame_bytes);
    EXPECT_EQ(Bytes(clip->GetFrame(n, &env)), std::vector<uint8_t>(expected.begin(), expected.end()));
  }
}

// Names that hold no media are refused at once, with the reason: reading a FIFO would wait for a writer
// that may never come, and a device may never end.
TEST_F(MediaDamage, WhatIsNoMediaFileIsRefusedWithItsReason) {
  const std::string directory = std::filesystem::path(MediaPath("notes.txt")).parent_path().string();
  const std::string fifo = directory + "/pipe.mp4", empty = directory + "/empty.mp4";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream{empty};
  struct Case {
    std::string path, cause;
  };
  const Case cases[] = {
      {fifo, "not a regular file (a FIFO)"},
      {directory, "not a regular file (a directory)"},
      {"/dev/zero", "not a regular file (a device)"},
      {empty, "empty file"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MediaSourceRefusal(c.path), "MediaSource: cannot open '" + c.path + "': " + c.cause);
  }
}

// A picture already in the clip's format is the decoder's own buffer, never copied, and never writable:
// the decoder may still predict from it. One that must change (packed to YUY2, turned) is a new frame.
TEST_F(MediaDamage, DecodedPicturesAreServedWithoutACopy) {
  const PClip clip = Open("corpus_h264.mkv");
  for (int n = 0; n < 20; ++n) {
    const PVideoFrame frame = clip->GetFrame(n, &env);
    ASSERT_EQ(frame->GetWritePtr(), nullptr);
  }
  EXPECT_EQ(env.Frames().Allocations(), 0u);
  const PClip packed = CallClip("MediaSource", {{"", MediaPath("corpus_h264.mkv").c_str()}, {"pixel_type", "YUY2"}});
  const PVideoFrame frame = packed->GetFrame(3, &env);
  EXPECT_NE(frame->GetWritePtr(), nullptr);
  EXPECT_EQ(env.Frames().Allocations(), 1u);
}

}  // namespace
