// The format tables against what FFmpeg itself says of the formats they name, and their look-ups.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "frameserver/env/errors.h"
#include "frameserver/formats/pixel_formats.h"
#include "frameserver/formats/sample_formats.h"

namespace frameserve {
namespace {

const int kPixelTypes[] = {kPixelTypeYUY2, kPixelTypeYV12, kPixelTypeI420, kPixelTypeRGB32};
const int kSampleTypes[] = {kSampleInt8, kSampleInt16, kSampleInt24, kSampleInt32, kSampleFloat};

TEST(PixelFormats, AgreeWithFfmpegOnPlanesAndSubsampling) {
  for (const int code : kPixelTypes) {
    const PixelFormat& format = PixelFormatOf(code);
    SCOPED_TRACE(std::string(format.name));
    EXPECT_EQ(format.layout.code, code);
    const AVPixFmtDescriptor* stored = av_pix_fmt_desc_get(format.stored);
    const AVPixFmtDescriptor* decoded = av_pix_fmt_desc_get(format.decoded);
    ASSERT_TRUE(stored && decoded);
    EXPECT_EQ(!(stored->flags & AV_PIX_FMT_FLAG_RGB), format.layout.yuv);
    EXPECT_EQ(stored->log2_chroma_w, format.layout.chroma_shift_x);
    EXPECT_EQ(stored->log2_chroma_h, format.layout.chroma_shift_y);
    // The decoded format has the host's subsampling, in planes of one byte a sample for YUV (which the
    // source lays out as the host's frame), as the host holds it for RGB.
    EXPECT_EQ(decoded->log2_chroma_w, format.layout.chroma_shift_x);
    EXPECT_EQ(decoded->log2_chroma_h, format.layout.chroma_shift_y);
    EXPECT_EQ(av_pix_fmt_count_planes(format.decoded), format.layout.yuv ? 3 : 1);
    EXPECT_EQ(decoded->comp[0].step, format.layout.yuv ? 1 : format.layout.bytes_per_pixel);
    EXPECT_EQ(format.y4m_colourspace != nullptr, format.layout.yuv);
  }
}

TEST(PixelFormats, FoundByNameInAnyCaseAndByCodeOnly) {
  ASSERT_NE(PixelFormatNamed("yuy2"), nullptr);
  EXPECT_EQ(PixelFormatNamed("yuy2")->layout.code, kPixelTypeYUY2);
  EXPECT_EQ(PixelFormatNamed("Rgb32")->layout.code, kPixelTypeRGB32);
  EXPECT_EQ(PixelFormatNamed("YV1"), nullptr);
  EXPECT_EQ(PixelFormatNamed(""), nullptr);
  EXPECT_EQ(FindPixelFormat(kPixelTypeNone), nullptr);
  try {
    PixelFormatOf(0x12345);
    FAIL() << "no error for an unknown pixel type";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "unknown pixel type 0x00012345");
  }
}

// The interface tests a pixel type by mask: a type with more bits than a code still has that code.
TEST(PixelLayouts, TestedByMaskYuvFirst) {
  EXPECT_EQ(FindPixelLayout(kPixelTypeYUY2 | 0x100)->code, kPixelTypeYUY2);
  EXPECT_EQ(FindPixelLayout(kPixelTypeI420)->code, kPixelTypeI420);
  EXPECT_EQ(FindPixelLayout(kPixelTypeYUY2 | kPixelTypeRGB32)->code, kPixelTypeYUY2);
  EXPECT_EQ(FindPixelLayout(kPixelTypeNone), nullptr);
  EXPECT_EQ(FindPixelLayout(0x4), nullptr);
}

TEST(SampleFormats, AgreeWithFfmpegOnWidth) {
  for (const int code : kSampleTypes) {
    const SampleFormat& format = SampleFormatOf(code);
    SCOPED_TRACE(std::string(format.name));
    EXPECT_EQ(format.layout.code, code);
    EXPECT_EQ(format.layout.width, SampleWidth(code));
    const int av_bits = 8 * av_get_bytes_per_sample(format.av);
    EXPECT_EQ(format.av_valid_bits ? format.av_valid_bits : av_bits, 8 * format.layout.width);
    EXPECT_EQ(format.layout.floating, format.av == AV_SAMPLE_FMT_FLT);
    EXPECT_EQ(format.wav_format, format.layout.floating ? 3 : 1);
    // Silence is the byte FFmpeg fills every byte of a silent sample with.
    uint8_t sample[8] = {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
    uint8_t* planes[] = {sample};
    av_samples_set_silence(planes, 0, 1, 1, format.av);
    for (int i = 0; i < av_get_bytes_per_sample(format.av); ++i) EXPECT_EQ(sample[i], format.layout.silence) << i;
    EXPECT_EQ(SilenceByte(code), format.layout.silence);
  }
  EXPECT_EQ(SilenceByte(3), 0);
}

TEST(SampleFormats, FoundByNameAndByDecodedFormat) {
  EXPECT_EQ(SampleFormatNamed("FLOAT")->layout.code, kSampleFloat);
  EXPECT_EQ(SampleFormatNamed("24bit")->layout.code, kSampleInt24);
  EXPECT_EQ(SampleFormatNamed("24"), nullptr);
  EXPECT_EQ(FindSampleFormat(3), nullptr);
  EXPECT_THROW(SampleFormatOf(0), Error);
  const struct {
    AVSampleFormat decoded;
    int bits;  // as the codec says them; 0 when it does not
    int code;
  } cases[] = {{AV_SAMPLE_FMT_U8, 8, kSampleInt8},     {AV_SAMPLE_FMT_S16P, 16, kSampleInt16},
               {AV_SAMPLE_FMT_S32, 24, kSampleInt24},  {AV_SAMPLE_FMT_S32P, 24, kSampleInt24},
               {AV_SAMPLE_FMT_S32, 32, kSampleInt32},  {AV_SAMPLE_FMT_S32, 20, kSampleInt32},
               {AV_SAMPLE_FMT_S32, 0, kSampleInt32},   {AV_SAMPLE_FMT_FLTP, 0, kSampleFloat},
               {AV_SAMPLE_FMT_DBL, 64, kSampleFloat},  {AV_SAMPLE_FMT_S64P, 64, kSampleFloat}};
  for (const auto& c : cases)
    EXPECT_EQ(SampleFormatOfAv(c.decoded, c.bits).layout.code, c.code) << av_get_sample_fmt_name(c.decoded) << " " << c.bits;
}

}  // namespace
}  // namespace frameserve
