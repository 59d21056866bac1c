// The packet index read from MP4's own tables, without the samples' bytes, is the index a pass over
// the whole file gives: every packet's times, place, duration and damage. Its keyframes are the file's
// sync samples; a pass whose parser reads the pictures may find more (an I-frame the muxer did not
// mark), never fewer.
#include "frameserver/sources/packet_index.h"

#include <gtest/gtest.h>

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
    const PacketIndex from_pass = frameserve::ScanPackets(whole.Format());
    EXPECT_EQ(from_tables.damaged_packets, from_pass.damaged_packets);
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

}  // namespace
