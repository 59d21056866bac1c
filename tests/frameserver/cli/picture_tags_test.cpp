// What the outputs say about the picture: the field order in Y4M and Matroska, the colour tags of
// Matroska, and a PNG's colours read by the source's own matrix, each checked with ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/frameserver/cli/tool_runner.h"

namespace {

using test_support::ParseY4m;
using test_support::Quoted;
using test_support::ReadBytes;
using test_support::RunShell;
using test_support::ToolResult;

class PictureTags : public test_support::ToolTest {
 protected:
  // A file made with ffmpeg in the test's directory.
  std::string Make(const std::string& name, const std::string& args) {
    const ToolResult r = RunShell("cd " + Quoted(dir.string()) + " && ffmpeg -nostdin -v error -y " + args + " " + name);
    EXPECT_EQ(r.status, 0) << r.err;
    return name;
  }
  void Render(const std::string& script, const std::string& out) {
    const ToolResult r = Tool("render -e " + Quoted(script) + " -o " + out + " --quiet");
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // Pixel (x, y) of an image file as ffmpeg decodes it to RGB.
  std::string Rgb(const std::string& file, int x, int y) {
    const ToolResult r = RunShell("cd " + Quoted(dir.string()) + " && ffmpeg -v error -i " + file +
                                  " -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    EXPECT_EQ(r.status, 0) << r.err;
    const size_t at = static_cast<size_t>(3 * (y * 64 + x));
    return r.out.size() < at + 3 ? "" : r.out.substr(at, 3);
  }
};

TEST_F(PictureTags, FieldOrderTravelsToY4mAndMatroskaThroughAPlugin) {
  const std::string interlaced = "-f lavfi -i testsrc=size=64x48:rate=50:duration=0.4 -f lavfi -i sine=duration=0.4 "
                                 "-c:v mpeg2video -flags +ilme+ildct -pix_fmt yuv420p -c:a ac3 ";
  struct Case {
    std::string file, filter, y4m_tag, ffprobe_order;
  };
  const Case cases[] = {
      {Make("tff.ts", interlaced + "-vf tinterlace=interleave_top,fieldorder=tff -top 1"), "", "It", "tt"},
      {Make("bff.ts", interlaced + "-vf tinterlace=interleave_bottom,fieldorder=bff -top 0"), "", "Ib", "bb"},
      {"tff.ts", ".SoundTrace()", "It", "tt"},  // a plug-in's filter keeps its input's fields
      {Make("progressive.mkv", "-f lavfi -i testsrc=size=64x48:duration=0.2 -c:v ffv1"), "", "Ip", "progressive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + c.filter);
    const std::string script = "MediaSource(\"" + c.file + "\")" + c.filter;
    Render(script, "out.y4m");
    EXPECT_NE(ParseY4m(ReadBytes(dir / "out.y4m")).header.find(" " + c.y4m_tag + " "), std::string::npos);
    Render(script, "out.mkv");
    EXPECT_EQ(Probe(dir / "out.mkv", "v:0", "stream=field_order"), c.ffprobe_order);
  }
}

TEST_F(PictureTags, ABt709PictureKeepsItsColours) {
  // RGB (0, 192, 0) as BT.709 limited range, tagged so; ffmpeg itself shows it as (0, 191, 0).
  const std::string green = Make("green709.mp4", "-f lavfi -i color=c=0x00C000:size=64x48:duration=0.2 "
                                                 "-vf scale=out_color_matrix=bt709:out_range=tv -colorspace bt709 "
                                                 "-color_primaries bt709 -color_trc bt709 -c:v libx264 -pix_fmt yuv420p");
  const std::string reference = Rgb(green, 32, 24);
  ASSERT_EQ(reference.size(), 3u);
  Render("MediaSource(\"green709.mp4\")", "green.png");
  const std::string ours = Rgb("green.png", 32, 24);
  ASSERT_EQ(ours.size(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(static_cast<uint8_t>(ours[static_cast<size_t>(i)]), static_cast<uint8_t>(reference[static_cast<size_t>(i)]), 3)
        << "channel " << i;
  EXPECT_NEAR(static_cast<uint8_t>(ours[1]), 192, 3);
  // Matroska says what the picture is.
  Render("MediaSource(\"green709.mp4\")", "green.mkv");
  EXPECT_EQ(Probe(dir / "green.mkv", "v:0", "stream=color_space"), "bt709");
  EXPECT_EQ(Probe(dir / "green.mkv", "v:0", "stream=color_range"), "tv");
}

TEST_F(PictureTags, FullRangeIsSaidWhereTheFormatCanSayIt) {
  Make("full.mp4", "-f lavfi -i testsrc=size=64x48:duration=0.2 -c:v libx264 -pix_fmt yuvj420p");
  for (const char* out : {"full.y4m", "full.mkv"}) {
    SCOPED_TRACE(out);
    Render("MediaSource(\"full.mp4\")", out);
    EXPECT_EQ(Probe(dir / out, "v:0", "stream=color_range"), "pc");
  }
}

// PAL DV: pixels 16:15 as wide as tall, fields bottom first, as ffprobe reads the file; every output
// says so.
TEST_F(PictureTags, PalDvKeepsItsPixelShapeAndFieldOrder) {
  Make("pal.dv", "-f lavfi -i testsrc2=size=720x576:rate=25:duration=0.2 -pix_fmt yuv420p -c:v dvvideo -f dv");
  EXPECT_EQ(Probe(dir / "pal.dv", "v:0", "stream=sample_aspect_ratio"), "16:15");
  Render("MediaSource(\"pal.dv\")", "out.y4m");
  const std::string header = ParseY4m(ReadBytes(dir / "out.y4m")).header;
  EXPECT_NE(header.find(" Ib A16:15 "), std::string::npos) << header;
  Render("MediaSource(\"pal.dv\")", "out.mkv");
  EXPECT_EQ(Probe(dir / "out.mkv", "v:0", "stream=sample_aspect_ratio"), "16:15");
  EXPECT_EQ(Probe(dir / "out.mkv", "v:0", "stream=display_aspect_ratio"), "4:3");
  EXPECT_EQ(Probe(dir / "out.mkv", "v:0", "stream=field_order"), "bb");
  const ToolResult info = Tool("info pal.dv --json");
  EXPECT_NE(info.out.find("\"sample_aspect_ratio\": \"16:15\""), std::string::npos) << info.out;
}

}  // namespace
