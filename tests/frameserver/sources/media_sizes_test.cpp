// Pictures of every shape, where the decoders write into our buffers: each must come out as ffmpeg
// decodes it, to the last byte. The sanitizers do not see inside FFmpeg, so a decoder writing past a
// buffer of ours would show here as a wrong byte or a crash, in any build.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/frameserver/sources/media_files.h"
#include "tests/frameserver/sources/sources_fixture.h"

namespace {

using test_support::CommandOutput;

class MediaSizes : public test_support::SourcesTest {};

TEST_F(MediaSizes, EveryWidthAndOddHeightIsFfmpegsPicture) {
  const std::filesystem::path dir = std::filesystem::path(test_support::MediaPath("notes.txt")).parent_path();
  struct Size {
    int width, height;
    const char* codec;
  };
  std::vector<Size> sizes;
  for (const int width : {1, 2, 3, 5, 8, 15, 17, 31, 33, 64, 65, 127})
    for (const int height : {1, 7, 33}) sizes.push_back({width, height, "ffv1"});
  // Codecs that work in blocks of 16, with pictures cropped from them.
  for (const auto& [width, height] : {std::pair{18, 14}, {50, 34}, {66, 38}, {130, 66}})
    sizes.push_back({width, height, "libx264"}), sizes.push_back({width, height, "mpeg2video"});
  for (const Size& s : sizes) {
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    SCOPED_TRACE(size + " " + s.codec);
    const std::string path = (dir / (size + s.codec + ".mkv")).string();
    CommandOutput("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=" + size + ":rate=25:duration=0.12 -pix_fmt "
                  "yuv420p -c:v " + s.codec + " " + path);
    const std::string raw = CommandOutput("ffmpeg -v error -i " + path + " -f rawvideo -pix_fmt yuv420p -");
    const size_t frame_bytes = static_cast<size_t>(s.width * s.height + 2 * ((s.width + 1) / 2) * ((s.height + 1) / 2));
    ASSERT_EQ(raw.size(), 3 * frame_bytes);
    const PClip clip = CallClip("MediaSource", {{"", path.c_str()}});
    for (int n = 0; n < 3; ++n) {
      const std::string expected = raw.substr(static_cast<size_t>(n) * frame_bytes, frame_bytes);
      EXPECT_EQ(Bytes(clip->GetFrame(n, &env)), std::vector<uint8_t>(expected.begin(), expected.end())) << n;
    }
    std::filesystem::remove(path);
  }
}

}  // namespace
