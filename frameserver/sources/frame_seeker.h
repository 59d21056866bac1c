// The pictures of a video stream by their presentation timestamps, in any order: picture n is the one
// whose timestamp is the n-th of the stream's, found by seeking to a keyframe from which it can be
// decoded and decoding until that timestamp comes out, never by counting pictures.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "frameserver/av/av_handles.h"
#include "frameserver/sources/decoded_cache.h"
#include "frameserver/sources/packet_index.h"
#include "frameserver/sources/picture_list.h"
#include "frameserver/sources/video_decoder.h"

namespace frameserve {

class MediaFile;

class FrameSeeker {
 public:
  // file must be the one the packets were indexed from; both must outlive the seeker. cache_bytes bounds
  // the pictures kept for stepping back.
  FrameSeeker(MediaFile& file, const IndexedStream& packets, int64_t cache_bytes);

  int Count() const { return static_cast<int>(list_.pictures.size()); }
  // When each picture is shown, in seconds from the first.
  std::vector<double> Times() const;

  // Picture n, 0 <= n < Count(), valid until the next call. A picture that cannot be decoded from any
  // keyframe, nor from the start (damaged data), is never replaced by a neighbour silently: the picture
  // on screen before it is served, and counted.
  const AVFrame& Picture(int n);
  // Pictures the decoder has given so far: what serving the pictures asked for has cost.
  int64_t Decoded() const { return decoded_count_; }

 private:
  bool Serve(int n);
  int KeyFor(int n, int before) const;
  bool Start(int packet);
  bool DecodeUntil(int n);
  bool ReadVideoPacket();
  int Locate(const AVPacket& packet) const;
  int PictureOf(const AVFrame& frame) const;

  MediaFile& file_;
  const IndexedStream& packets_;
  VideoDecoder decoder_;
  DecodedCache cache_;
  PictureList list_;
  std::unordered_map<int64_t, int> by_dts_, by_pts_;
  std::unordered_set<int> undecodable_;
  bool seek_by_bytes_;
  bool seek_by_dts_;

  // Where decoding stands.
  bool started_ = false;
  int start_packet_ = 0;   // the packet decoding started from
  int next_packet_ = 0;    // the next packet to hand the decoder
  bool skipping_ = false;  // packets before start_packet_ are still being read past
  int64_t floor_pts_ = 0;  // pictures shown before the start packet's are not served: they may lack references
  int last_output_ = -1;   // the picture the decoder gave last
  int64_t decoded_count_ = 0;
  AvPtr<AVPacket> packet_ = NewPacket();
  AvPtr<AVFrame> decoded_ = NewFrame();
  AvPtr<AVFrame> served_ = NewFrame();
};

}  // namespace frameserve
