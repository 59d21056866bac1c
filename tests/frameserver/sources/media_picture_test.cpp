// MediaSource's picture against what ffmpeg and ffprobe show of the same files: every width packed
// exactly, turned upright, its field order and colours as the stream says them.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <tuple>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "tests/frameserver/sources/media_files.h"
#include "tests/frameserver/sources/sources_fixture.h"

namespace {

using frameserve::ClipProperties;
using frameserve::ColourMatrix;
using frameserve::FieldOrder;
using test_support::CommandOutput;
using test_support::MediaPath;

class MediaPictureTest : public test_support::SourcesTest {
 protected:
  PClip Open(const std::string& path, const char* pixel_type = "YV12") {
    return CallClip("MediaSource", {{"", path.c_str()}, {"pixel_type", pixel_type}});
  }
};

// Sample value of plane p (0 Y, 1 U, 2 V) at (x, y) of the sweep's pictures: distinct per plane,
// position and width, so a sample read from the wrong place shows.
uint8_t SweepValue(int plane, int x, int y, int width) { return static_cast<uint8_t>(plane * 80 + x * 3 + y * 7 + width); }

// A one-frame 4:2:2 Y4M of width x 6 with SweepValue samples.
std::string WriteSweepFile(const std::string& directory, int width) {
  const int height = 6, chroma = (width + 1) / 2;
  const std::string path = directory + "/sweep" + std::to_string(width) + ".y4m";
  std::ofstream out(path, std::ios::binary);
  out << "YUV4MPEG2 W" << width << " H" << height << " F25:1 Ip A1:1 C422\nFRAME\n";
  for (int plane = 0; plane < 3; ++plane)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < (plane ? chroma : width); ++x) out.put(static_cast<char>(SweepValue(plane, x, y, width)));
  return path;
}

// FFMS2's own packing to YUY2 wrote past its buffer at about half of all widths, inside the media
// libraries where the sanitizers do not look: in a plain build such a write corrupts the heap.
TEST_F(MediaPictureTest, FourTwoTwoPacksToYuy2ExactlyAtEveryWidth) {
  const std::string directory = std::filesystem::path(MediaPath("notes.txt")).parent_path().string();
  for (int width = 1; width <= 130; ++width) {
    SCOPED_TRACE(width);
    const std::string path = WriteSweepFile(directory, width);
    const PClip clip = Open(path, "YUY2");
    ASSERT_EQ(clip->GetVideoInfo().width, width);
    const PVideoFrame frame = clip->GetFrame(0, &env);
    int wrong = 0;
    for (int y = 0; y < 6; ++y) {
      const uint8_t* row = frame->GetReadPtr() + y * frame->GetPitch();
      for (int x = 0; x < width; ++x) wrong += row[2 * x] != SweepValue(0, x, y, width);
      for (int x = 0; x + 1 < width; x += 2)
        wrong += row[2 * x + 1] != SweepValue(1, x / 2, y, width) || row[2 * x + 3] != SweepValue(2, x / 2, y, width);
    }
    EXPECT_EQ(wrong, 0);
    std::filesystem::remove(path);
  }
}

// The picture ffmpeg shows (it turns by the display matrix unless told not to), as raw 4:2:0.
std::vector<uint8_t> FfmpegFrame(const std::string& path) {
  const std::string raw = CommandOutput("ffmpeg -v error -i " + path + " -frames:v 1 -f rawvideo -pix_fmt yuv420p -");
  return std::vector<uint8_t>(raw.begin(), raw.end());
}

// Where pixel (x, y) of a picture turned counter-clockwise by degrees comes from in the width x height
// picture before the turn.
std::pair<int, int> BeforeTurn(int degrees, int x, int y, int width, int height) {
  if (degrees == 90) return {width - 1 - y, x};
  if (degrees == 180) return {width - 1 - x, height - 1 - y};
  return {y, height - 1 - x};
}

// Phones write the turn as a display matrix; ffprobe reports its rotation (counter-clockwise degrees).
TEST_F(MediaPictureTest, ARotatedClipIsTurnedAsFfmpegTurnsIt) {
  const std::string upright = MediaPath("turn_source.mp4");
  EXPECT_EQ(PropertiesOf(Open(upright)).rotation, 0);
  for (const int degrees : {90, 180, 270}) {
    SCOPED_TRACE(degrees);
    const std::string path = MediaPath("turned" + std::to_string(degrees) + ".mp4");
    const int probed = std::stoi(
        CommandOutput("ffprobe -v error -select_streams v:0 -show_entries stream_side_data=rotation -of csv=p=0 " + path));
    EXPECT_EQ((probed + 360) % 360, degrees);
    const PClip clip = Open(path);
    EXPECT_EQ(PropertiesOf(clip).rotation, degrees);
    EXPECT_EQ(Bytes(clip->GetFrame(0, &env)), FfmpegFrame(path));
    // Every pixel type turns its own planes: luma of YUY2, whole pixels of RGB32.
    for (const auto& [pixel_type, step, bytes] : {std::tuple{"YUY2", 2, 1}, std::tuple{"RGB32", 4, 4}}) {
      SCOPED_TRACE(pixel_type);
      const PClip turned = Open(path, pixel_type);
      const VideoInfo& vi = turned->GetVideoInfo();
      ASSERT_EQ(vi.width, degrees == 180 ? 64 : 48);
      ASSERT_EQ(vi.height, degrees == 180 ? 48 : 64);
      const PVideoFrame after = turned->GetFrame(0, &env), before = Open(upright, pixel_type)->GetFrame(0, &env);
      int wrong = 0;
      for (int y = 0; y < vi.height; ++y)
        for (int x = 0; x < vi.width; ++x) {
          const auto [bx, by] = BeforeTurn(degrees, x, y, 64, 48);
          wrong += std::memcmp(after->GetReadPtr() + y * after->GetPitch() + x * step,
                               before->GetReadPtr() + by * before->GetPitch() + bx * step, static_cast<size_t>(bytes)) != 0;
        }
      EXPECT_EQ(wrong, 0);
    }
  }
}

// ffprobe's field_order, color_space and color_range of a file's first video stream.
struct StreamTags {
  std::string field_order, color_space, color_range;
};
StreamTags Probe(const std::string& path) {
  std::istringstream line(CommandOutput("ffprobe -v error -select_streams v:0 -show_entries "
                                        "stream=field_order,color_space,color_range -of default=nw=1 " + path));
  StreamTags tags;
  for (std::string entry; std::getline(line, entry);) {
    const std::string key = entry.substr(0, entry.find('=')), value = entry.substr(entry.find('=') + 1);
    if (key == "field_order") tags.field_order = value;
    if (key == "color_space") tags.color_space = value;
    if (key == "color_range") tags.color_range = value;
  }
  return tags;
}

TEST_F(MediaPictureTest, FieldOrderAndColoursAreWhatTheStreamSays) {
  struct Case {
    const char* file;
    FieldOrder order;
    ColourMatrix matrix;
    bool full_range;
  };
  const Case cases[] = {
      {"sync_interlaced.ts", FieldOrder::kTopFirst, ColourMatrix::kBt601, false},
      {"bff.ts", FieldOrder::kBottomFirst, ColourMatrix::kBt601, false},
      {"green709.mp4", FieldOrder::kProgressive, ColourMatrix::kBt709, false},
      {"untagged720.mkv", FieldOrder::kProgressive, ColourMatrix::kBt709, false},  // untagged: HD is BT.709
      {"clip.y4m", FieldOrder::kProgressive, ColourMatrix::kBt601, false},         // and smaller BT.601
      {"full_range.mp4", FieldOrder::kProgressive, ColourMatrix::kBt601, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = MediaPath(c.file);
    const ClipProperties props = PropertiesOf(Open(path));
    EXPECT_EQ(props.field_order, c.order);
    EXPECT_EQ(props.matrix, c.matrix);
    EXPECT_EQ(props.full_range, c.full_range);
    // What ffprobe reads of the stream agrees, where the stream says it.
    const StreamTags tags = Probe(path);
    const char* order = c.order == FieldOrder::kTopFirst ? "tt" : c.order == FieldOrder::kBottomFirst ? "bb" : "progressive";
    if (tags.field_order != "unknown") {
      EXPECT_EQ(tags.field_order, order);
    }
    if (tags.color_space != "unknown") {
      EXPECT_EQ(tags.color_space, std::string(frameserve::MatrixName(c.matrix)));
    }
    EXPECT_EQ(tags.color_range == "pc", c.full_range);
  }
  // Full range stays full range: the samples are the decoder's own.
  const std::string full = MediaPath("full_range.mp4");
  const std::string raw = CommandOutput("ffmpeg -v error -i " + full + " -frames:v 1 -f rawvideo -");
  EXPECT_EQ(Bytes(Open(full)->GetFrame(0, &env)), std::vector<uint8_t>(raw.begin(), raw.end()));
}

// RGB32 is made by the matrix the clip says it has: the stream's, else the size's.
TEST_F(MediaPictureTest, RgbIsMadeByTheClipsMatrix) {
  for (const char* file : {"green709.mp4", "green_untagged720.mkv", "green_untagged.mkv"}) {
    SCOPED_TRACE(file);
    const PClip clip = Open(MediaPath(file), "RGB32");
    const VideoInfo& vi = clip->GetVideoInfo();
    const PVideoFrame frame = clip->GetFrame(0, &env);
    const uint8_t* bgr = frame->GetReadPtr() + vi.height / 2 * frame->GetPitch() + vi.width / 2 * 4;
    // RGB (0, 192, 0) within a few levels; read by the other matrix it comes out near (15, 225, 6).
    EXPECT_NEAR(bgr[2], 0, 4);
    EXPECT_NEAR(bgr[1], 192, 4);
    EXPECT_NEAR(bgr[0], 0, 4);
  }
}

}  // namespace
