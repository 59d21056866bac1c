// The pictures of a video stream as its index lists them. A field pair coded as two packets (H.264's
// field pictures) is one picture, timed and entered by its first field, as the decoder gives it; the
// H.264 parser marks no packet of a stream of frames, interlaced (MBAFF) or not, as a second field.
#include "frameserver/sources/picture_list.h"

#include <gtest/gtest.h>

#include "frameserver/sources/media_file.h"
#include "frameserver/sources/packet_index.h"
#include "tests/frameserver/sources/media_files.h"

namespace {

using frameserve::IndexedPacket;
using frameserve::IndexedStream;
using frameserve::ListPictures;
using frameserve::PictureList;

// A packet in decode order: its presentation time (AV_NOPTS_VALUE: untimed), keyframe, second field.
IndexedPacket Packet(int64_t pts, bool key, bool second_field) {
  IndexedPacket p;
  p.pts = pts;
  p.key = key;
  p.second_field = second_field;
  return p;
}

std::vector<int> Packets(const PictureList& list) {
  std::vector<int> packets;
  for (const frameserve::ListedPicture& p : list.pictures) packets.push_back(p.packet);
  return packets;
}

TEST(PictureList, AFieldPairIsOnePictureEnteredByItsFirstField) {
  // I P B B as field pairs, one field a tick: both fields of the I picture marked key, as a demuxer may.
  IndexedStream stream;
  stream.packets = {Packet(0, true, false),  Packet(1, true, true),  Packet(6, false, false), Packet(7, false, true),
                    Packet(2, false, false), Packet(3, false, true), Packet(4, false, false), Packet(5, false, true)};
  const PictureList list = ListPictures(stream);
  EXPECT_EQ(Packets(list), (std::vector<int>{0, 4, 6, 2}));
  EXPECT_EQ(list.keys, std::vector<int>{0});

  // A program stream times only some packets: an untimed first field takes the gap in the grid of the
  // pictures' times, on which the second fields' lie between.
  constexpr int64_t kNone = AV_NOPTS_VALUE;
  stream.packets = {Packet(0, true, false),  Packet(2, false, true),    Packet(4, false, false), Packet(6, false, true),
                    Packet(kNone, false, false), Packet(kNone, false, true), Packet(12, false, false),
                    Packet(14, false, true), Packet(16, false, false), Packet(18, false, true)};
  const PictureList untimed = ListPictures(stream);
  EXPECT_EQ(untimed.pts[4], 8);
  EXPECT_EQ(Packets(untimed), (std::vector<int>{0, 2, 4, 6, 8}));
}

TEST(PictureList, NoPacketOfAStreamOfFramesIsASecondField) {
  for (const char* name : {"corpus_h264.ts", "corpus_h264.mkv", "corpus_h264_mbaff.ts", "tff.mkv"}) {
    SCOPED_TRACE(name);
    frameserve::MediaFile file(test_support::MediaPath(name));
    const frameserve::PacketIndex index = frameserve::IndexPackets(file);
    const IndexedStream& video = index.streams.at(0);
    ASSERT_EQ(video.type, AVMEDIA_TYPE_VIDEO);
    ASSERT_GT(video.packets.size(), 0u);
    int second_fields = 0;
    for (const IndexedPacket& p : video.packets) second_fields += p.second_field;
    EXPECT_EQ(second_fields, 0);
    EXPECT_EQ(ListPictures(video).pictures.size(), video.packets.size());
  }
}

}  // namespace
