// The packet index read from MP4's own tables, without the samples' bytes, is the index a pass over
// the whole file gives: every packet's times, place, duration and damage. Its keyframes are the file's
// sync samples; a pass whose parser reads the pictures may find more (an I-frame the muxer did not
// mark), never fewer. What an open learns of an audio stream by decoding it is kept with the index, so
// that the next open, from the cache, serves the same samples without decoding anything to measure.
#include "frameserver/sources/packet_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "frameserver/sources/index_format.h"
#include "frameserver/sources/media_audio.h"
#include "frameserver/sources/media_file.h"
#include "tests/frameserver/sources/media_files.h"

namespace {

using frameserve::IndexedPacket;
using frameserve::PacketIndex;

TEST(PacketIndex, Mp4TablesGiveWhatAPassOverTheFileGives) {
  for (const char* name : {"many_keys.mp4", "corpus_h264.mp4", "corpus_hevc.mov", "corpus_av1.mp4", "corpus_prores.mov", "cut_faststart.mp4"}) {
    SCOPED_TRACE(name);
    const std::string path = test_support::MediaPath(name);
    frameserve::MediaFile tables(path), whole(path);
    const PacketIndex from_tables = frameserve::IndexPackets(tables);
    const PacketIndex from_pass = frameserve::ScanPackets(whole);
    EXPECT_EQ(from_tables.failed_reads, from_pass.failed_reads);
    ASSERT_EQ(from_tables.streams.size(), from_pass.streams.size());
    for (size_t s = 0; s < from_pass.streams.size(); ++s) {
      const std::vector<IndexedPacket>& a = from_tables.streams[s].packets;
      const std::vector<IndexedPacket>& b = from_pass.streams[s].packets;
      ASSERT_EQ(a.size(), b.size()) << "stream " << s;
      ASSERT_GT(a.size(), 0u);
      int different = 0, keys = 0, pass_keys = 0;
      for (size_t i = 0; i < a.size(); ++i) {
        different += a[i].pts != b[i].pts || a[i].dts != b[i].dts || a[i].pos != b[i].pos ||
                     a[i].duration != b[i].duration || (a[i].key && !b[i].key) || a[i].damaged != b[i].damaged;
        keys += a[i].key;
        pass_keys += b[i].key;
      }
      EXPECT_EQ(different, 0) << "stream " << s;
      // x264 leaves its last I-frame out of the sync samples; no other keyframe may go missing.
      EXPECT_GE(keys, pass_keys - 1) << "stream " << s;
    }
  }
}

// The pass over the tables hands the demuxer zeros for the samples. None of them may be read as the
// file's afterwards, when decoding seeks back among the packets the pass went over last.
TEST(PacketIndex, AfterThePassOverTheTablesTheFileGivesItsOwnBytes) {
  const std::string path = test_support::MediaPath("many_keys.mp4");
  frameserve::MediaFile indexed(path), fresh(path);
  const PacketIndex index = frameserve::IndexPackets(indexed);
  const std::vector<IndexedPacket>& video = index.streams[0].packets;
  const auto last_key = std::find_if(video.rbegin(), video.rend(), [](const IndexedPacket& p) { return p.key; });
  ASSERT_NE(last_key, video.rend());
  const auto key_packet = [&](frameserve::MediaFile& file) {
    EXPECT_GE(av_seek_frame(&file.Format(), index.streams[0].stream, last_key->dts, AVSEEK_FLAG_BACKWARD), 0);
    const auto packet = frameserve::NewPacket();
    EXPECT_TRUE(file.NextPacket(packet.get()));
    EXPECT_EQ(packet->pos, last_key->pos);
    return std::vector<uint8_t>(packet->data, packet->data + packet->size);
  };
  EXPECT_EQ(key_packet(indexed), key_packet(fresh));
}

// info's damaged_packets: the failed reads, which name no stream, and the damaged packets of the tracks
// served; another track's damage is not the clip's.
TEST(PacketIndex, DamageCountsTheServedTracksAndTheFailedReads) {
  PacketIndex index;
  index.failed_reads = 2;
  const auto stream = [](int number, AVMediaType type, int damaged) {
    frameserve::IndexedStream s{number, type, {1, 1000}, std::vector<IndexedPacket>(10), {}};
    for (int i = 0; i < damaged; ++i) s.packets[static_cast<size_t>(3 * i)].damaged = true;
    return s;
  };
  index.streams = {stream(0, AVMEDIA_TYPE_VIDEO, 1), stream(1, AVMEDIA_TYPE_AUDIO, 3), stream(2, AVMEDIA_TYPE_AUDIO, 2)};
  EXPECT_EQ(index.DamagedPackets(0, 1), 2 + 1 + 3);
  EXPECT_EQ(index.DamagedPackets(0, 2), 2 + 1 + 2);
  EXPECT_EQ(index.DamagedPackets(-1, 2), 2 + 2);
  EXPECT_EQ(index.DamagedPackets(0, -1), 2 + 1);
  // Kept with the index, so an open from the cache reports the same.
  const std::optional<PacketIndex> kept = frameserve::DecodeIndex(frameserve::EncodeIndex(index));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->DamagedPackets(0, 1), 2 + 1 + 3);
}

frameserve::IndexedStream& AudioStream(PacketIndex& index) {
  return *std::find_if(index.streams.begin(), index.streams.end(),
                       [](const frameserve::IndexedStream& s) { return s.type == AVMEDIA_TYPE_AUDIO; });
}

// Every sample of the stream, in the clip's sample type (at most 8 bytes a sample).
std::vector<uint8_t> AllSamples(frameserve::MediaAudio& audio) {
  VideoInfo vi;
  audio.Describe(vi);
  std::vector<uint8_t> samples(static_cast<size_t>(audio.Samples() * vi.nchannels * 8));
  audio.Read(samples.data(), 0, audio.Samples());
  return samples;
}

TEST(PacketIndex, AnAudioStreamsEndsAndCountsAreKeptForTheNextOpen) {
  // Millisecond time bases (counted by the parser in the pass), edit lists, pre-skip, a packet that
  // makes no sample, and counts from the packets' durations.
  for (const char* name : {"audio_vorbis.mkv", "start_opus.mkv", "start_mp3.mkv", "audio_aac.ts", "start_cut.mp4",
                           "audio_flac24.mkv"}) {
    SCOPED_TRACE(name);
    const std::string path = test_support::MediaPath(name);
    frameserve::MediaFile file(path);
    PacketIndex index = frameserve::IndexPackets(file);
    frameserve::IndexedStream& stream = AudioStream(index);
    ASSERT_FALSE(stream.ends);
    frameserve::MediaAudio first(file, stream);
    ASSERT_TRUE(stream.ends);
    for (const IndexedPacket& p : stream.packets) ASSERT_GE(p.samples, 0);

    std::optional<PacketIndex> kept = frameserve::DecodeIndex(frameserve::EncodeIndex(index));
    ASSERT_TRUE(kept);
    frameserve::IndexedStream& kept_stream = AudioStream(*kept);
    ASSERT_TRUE(kept_stream.ends);
    frameserve::MediaFile again(path);
    frameserve::MediaAudio second(again, kept_stream);
    EXPECT_EQ(second.Samples(), first.Samples());
    EXPECT_EQ(second.StartTime(), first.StartTime());
    EXPECT_TRUE(AllSamples(second) == AllSamples(first));
  }
}

}  // namespace
