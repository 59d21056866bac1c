// The pictures of a video stream as its packets list them: when each is shown, the packet that begins
// it, and the packets decoding may start at. A picture is a packet, except the second field of a field
// pair stored as a packet of its own, which the decoder joins into the picture of the first.
#pragma once

#include <cstdint>
#include <vector>

#include "frameserver/sources/packet_index.h"

namespace frameserve {

struct ListedPicture {
  int64_t pts;  // as the decoder stamps the picture: its first packet's
  int packet;   // that packet, in decode order
};

struct PictureList {
  // Each packet's presentation time, in decode order; filled in where the container says none (MPEG-PS
  // times only some packets), AV_NOPTS_VALUE for a second field that has none.
  std::vector<int64_t> pts;
  std::vector<ListedPicture> pictures;  // in presentation order
  std::vector<int> keys;                // packets decoding may start at, in decode order
};

PictureList ListPictures(const IndexedStream& stream);

}  // namespace frameserve
