// Damaged files: the audio is what ffmpeg decodes of them, and no bad audio packet refuses a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frameserver/sources/media_audio.h"
#include "frameserver/sources/media_file.h"
#include "frameserver/sources/packet_index.h"
#include "tests/frameserver/sources/media_files.h"
#include "tests/frameserver/sources/sources_fixture.h"

namespace {

using test_support::CommandOutput;
using test_support::MediaPath;

// The file's first audio stream, as MediaSource opens it.
struct OpenAudio {
  explicit OpenAudio(const std::string& path) : file(path), index(frameserve::IndexPackets(file)) {}
  frameserve::IndexedStream& Stream() {
    return *std::find_if(index.streams.begin(), index.streams.end(),
                         [](const frameserve::IndexedStream& s) { return s.type == AVMEDIA_TYPE_AUDIO; });
  }
  frameserve::MediaFile file;
  frameserve::PacketIndex index;
  frameserve::MediaAudio audio{file, Stream()};
};

std::vector<uint8_t> ReadAll(frameserve::MediaAudio& audio, size_t sample_bytes) {
  std::vector<uint8_t> samples(static_cast<size_t>(audio.Samples()) * sample_bytes);
  audio.Read(samples.data(), 0, audio.Samples());
  return samples;
}

// ffmpeg's straight decode of the file's first audio stream, as raw samples.
std::vector<uint8_t> FfmpegDecode(const std::string& path, const std::string& encoder) {
  CommandOutput("ffmpeg -nostdin -v quiet -y -i " + path + " -map 0:a:0 -c:a " + encoder + " -f wav " + path + ".reference.wav");
  return test_support::WavSamples(path + ".reference.wav");
}

class MediaAudioDamage : public test_support::SourcesTest {};

TEST_F(MediaAudioDamage, ServesWhatFfmpegDecodesOfADamagedFile) {
  const struct {
    const char* file;
    const char* encoder;  // for ffmpeg's decode, in the clip's sample type
    size_t sample_bytes;
    int64_t bad_packets;  // that cannot be decoded
  } cases[] = {{"truncated_faststart.mp4", "pcm_f32le", 8, 1},  // the last one, cut short
               {"damaged.ts", "pcm_f32le", 8, 0},  // the demuxer drops what it cannot read
               {"cut.wav", "pcm_s16le", 4, 0}};    // the part of a sample is left out, as ffmpeg does
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = MediaPath(c.file);
    const std::vector<uint8_t> reference = FfmpegDecode(path, c.encoder);
    OpenAudio opened(path);
    frameserve::MediaAudio& audio = opened.audio;
    ASSERT_EQ(static_cast<size_t>(audio.Samples()) * c.sample_bytes, reference.size());
    EXPECT_TRUE(ReadAll(audio, c.sample_bytes) == reference);
    EXPECT_EQ(audio.BadPackets(), c.bad_packets);
    // The source opens the file, picture and all, and serves the same sound on the picture's timeline.
    const PClip clip = CallClip("MediaSource", {{"", path.c_str()}});
    const int64_t shift = std::llround(PropertiesOf(clip).audio_offset * clip->GetVideoInfo().audio_samples_per_second);
    const int64_t skipped = std::max<int64_t>(-shift, 0);
    const std::vector<uint8_t> served = Audio(clip, std::max<int64_t>(shift, 0), audio.Samples() - skipped);
    EXPECT_TRUE(std::equal(served.begin(), served.end(), reference.begin() + skipped * static_cast<long>(c.sample_bytes)));
  }
}

// ffmpeg's decode leaves out what a packet in the middle cannot give, so that everything after it comes
// earlier than its timestamps say; the source keeps the packet's place as silence, the sound after it in
// step with the picture.
TEST_F(MediaAudioDamage, ABadPacketInTheMiddleIsSilenceInItsPlace) {
  const std::string path = MediaPath("bad_packets.mp4");
  const std::vector<uint8_t> reference = FfmpegDecode(path, "pcm_f32le");
  OpenAudio opened(path);
  frameserve::MediaAudio& audio = opened.audio;
  constexpr int64_t kFrame = 1024, kBytes = 8;  // AAC, stereo float
  ASSERT_EQ(audio.Samples() * kBytes, static_cast<int64_t>(reference.size()) + 2 * kFrame * kBytes);
  EXPECT_EQ(audio.BadPackets(), 0);  // not met yet: they lie in the middle
  const std::vector<uint8_t> samples = ReadAll(audio, kBytes);
  EXPECT_EQ(audio.BadPackets(), 2);
  // Packet n's samples begin at stream sample (n - 1) * 1024: the first packet is the encoder's priming.
  int64_t lost = 0, from = 0;
  for (const int bad : test_support::kBadPackets) {
    const int64_t begin = (bad - 1) * kFrame;
    SCOPED_TRACE(bad);
    EXPECT_TRUE(std::equal(samples.begin() + from * kBytes, samples.begin() + begin * kBytes,
                           reference.begin() + (from - lost) * kBytes));
    EXPECT_TRUE(std::all_of(samples.begin() + begin * kBytes, samples.begin() + (begin + kFrame) * kBytes,
                            [](uint8_t b) { return b == 0; }));
    lost += kFrame;
    from = begin + kFrame;
  }
  EXPECT_TRUE(std::equal(samples.begin() + from * kBytes, samples.end(), reference.begin() + (from - lost) * kBytes));
}

}  // namespace
