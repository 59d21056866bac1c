// RIFF WAVE in the clip's own sample type. Plain PCM for up to two channels of up to 16 bits;
// WAVE_FORMAT_EXTENSIBLE otherwise, as readers expect for more channels, wider samples and float.
#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "frameserver/env/errors.h"
#include "frameserver/formats/sample_formats.h"
#include "frameserver/writers/render.h"
#include "frameserver/writers/sinks.h"
#include "frameserver/writers/wav_writer.h"
#include "host/audio_math.h"

namespace frameserve {
namespace {

static_assert(std::endian::native == std::endian::little, "samples are written as the clip holds them");

constexpr uint16_t kFormatExtensible = 0xFFFE;
// The GUID tail shared by the KSDATAFORMAT_SUBTYPE_* GUIDs; the subtype's first two bytes are its format.
constexpr std::array<uint8_t, 14> kSubtypeTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                  0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

class HeaderBytes {
 public:
  void Tag(const char (&tag)[5]) { bytes_.insert(bytes_.end(), tag, tag + 4); }
  void U16(uint16_t v) { Little(v, 2); }
  void U32(uint32_t v) { Little(v, 4); }
  void Raw(std::span<const uint8_t> raw) { bytes_.insert(bytes_.end(), raw.begin(), raw.end()); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  void Little(uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  std::vector<uint8_t> bytes_;
};

int64_t FrameBytes(const VideoInfo& vi) { return int64_t{SampleWidth(vi.sample_type)} * vi.nchannels; }

bool NeedsExtensible(const VideoInfo& vi) { return vi.nchannels > 2 || SampleWidth(vi.sample_type) > 2; }

// Speakers of the common layouts; past stereo the clip says nothing about its channels, so none are named.
uint32_t ChannelMask(int channels) { return channels == 1 ? 0x4 : channels == 2 ? 0x3 : 0; }

}  // namespace

std::vector<uint8_t> WavHeader(const VideoInfo& vi, uint64_t data_bytes) {
  const int width = SampleWidth(vi.sample_type);
  const bool extensible = NeedsExtensible(vi);
  const uint16_t format = SampleFormatOf(vi.sample_type).wav_format;
  const uint32_t fmt_size = extensible ? 40 : 16;
  const uint64_t riff_size = 4 + (8 + fmt_size) + 8 + data_bytes + (data_bytes & 1);
  if (riff_size > UINT32_MAX)
    throw RangeError(RangeError::Kind::kTooLongForWav, static_cast<int64_t>(data_bytes) / FrameBytes(vi));
  const auto block_align = static_cast<uint16_t>(width * vi.nchannels);
  HeaderBytes h;
  h.Tag("RIFF");
  h.U32(static_cast<uint32_t>(riff_size));
  h.Tag("WAVE");
  h.Tag("fmt ");
  h.U32(fmt_size);
  h.U16(extensible ? kFormatExtensible : format);
  h.U16(static_cast<uint16_t>(vi.nchannels));
  h.U32(static_cast<uint32_t>(vi.audio_samples_per_second));
  h.U32(static_cast<uint32_t>(vi.audio_samples_per_second) * block_align);
  h.U16(block_align);
  h.U16(static_cast<uint16_t>(8 * width));
  if (extensible) {
    h.U16(22);  // bytes that follow
    h.U16(static_cast<uint16_t>(8 * width));  // valid bits: all of them
    h.U32(ChannelMask(vi.nchannels));
    h.U16(format);
    h.Raw(kSubtypeTail);
  }
  h.Tag("data");
  h.U32(static_cast<uint32_t>(data_bytes));
  return h.Bytes();
}

void CheckWavSize(const VideoInfo& vi, int64_t samples) {
  if (static_cast<uint64_t>(samples) > UINT32_MAX / static_cast<uint64_t>(FrameBytes(vi)))
    throw RangeError(RangeError::Kind::kTooLongForWav, samples);
  WavHeader(vi, static_cast<uint64_t>(samples * FrameBytes(vi)));
}

namespace {

class WavSink final : public Sink {
 public:
  WavSink(const VideoInfo& vi, OutputFile& out, int64_t samples)
      : out_(out), frame_bytes_(FrameBytes(vi)), data_bytes_(static_cast<uint64_t>(samples * frame_bytes_)) {
    const std::vector<uint8_t> header = WavHeader(vi, data_bytes_);
    out_.Write(header.data(), header.size());
  }
  void Audio(const uint8_t* samples, int64_t count) override {
    out_.Write(samples, static_cast<size_t>(count * frame_bytes_));
  }
  void Finish() override {
    if (data_bytes_ & 1) out_.Write("", 1);  // chunks end on an even byte
  }

 private:
  OutputFile& out_;
  int64_t frame_bytes_;
  uint64_t data_bytes_;
};

}  // namespace

std::unique_ptr<Sink> NewWavSink(const VideoInfo& vi, OutputFile& out, int64_t samples) {
  return std::make_unique<WavSink>(vi, out, samples);
}

}  // namespace frameserve
