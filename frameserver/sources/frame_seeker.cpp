#include "frameserver/sources/frame_seeker.h"

#include <algorithm>
#include <cstring>

#include "frameserver/env/errors.h"
#include "frameserver/sources/media_file.h"

namespace frameserve {
FrameSeeker::FrameSeeker(MediaFile& file, const IndexedStream& packets, int64_t cache_bytes)
    : file_(file), packets_(packets), decoder_(*file.Format().streams[packets.stream], file.Path()),
      cache_(cache_bytes), list_(ListPictures(packets)) {
  const AVInputFormat& format = *file.Format().iformat;
  // MPEG program and transport streams have no index to seek by time: their demuxers guess a place from
  // the bit rate. A byte position is exact there.
  seek_by_bytes_ = (format.flags & AVFMT_TS_DISCONT) != 0;
  // The MP4 demuxer seeks by decode times, the others by presentation times.
  seek_by_dts_ = std::strstr(format.name, "mov") != nullptr;
  for (int i = 0; i < static_cast<int>(packets.packets.size()); ++i) {
    const IndexedPacket& p = packets.packets[static_cast<size_t>(i)];
    if (p.dts != AV_NOPTS_VALUE) by_dts_.emplace(p.dts, i);
    if (p.pts != AV_NOPTS_VALUE) by_pts_.emplace(p.pts, i);
  }
}

std::vector<double> FrameSeeker::Times() const {
  std::vector<double> times;
  const double tick = av_q2d(packets_.time_base);
  for (const ListedPicture& p : list_.pictures)
    times.push_back(static_cast<double>(p.pts - list_.pictures.front().pts) * tick);
  return times;
}

// The last keyframe, before the packet `before` in decode order, from which picture n can be decoded:
// at or before its packet, and shown no later than it (the pictures shown before a keyframe but decoded
// after it, an open GOP's, may need pictures from before it). 0, the start, when there is none.
int FrameSeeker::KeyFor(int n, int before) const {
  const ListedPicture& target = list_.pictures[static_cast<size_t>(n)];
  for (auto key = list_.keys.rbegin(); key != list_.keys.rend(); ++key)
    if (*key < before && *key <= target.packet && list_.pts[static_cast<size_t>(*key)] <= target.pts) return *key;
  return 0;
}

const AVFrame& FrameSeeker::Picture(int n) {
  if (Serve(n)) return *served_;
  // The picture on screen before it, as a player holds the last picture it could show; before the
  // first, the first that decodes.
  for (int k = n - 1; k >= 0; --k)
    if (Serve(k)) return *served_;
  for (int k = n + 1; k < Count(); ++k)
    if (Serve(k)) return *served_;
  throw MediaError("MediaSource: cannot decode the video of '" + file_.Path() + "': no picture decodes");
}

bool FrameSeeker::Serve(int n) {
  if (const AVFrame* cached = cache_.Find(n)) {
    av_frame_unref(served_.get());
    if (av_frame_ref(served_.get(), cached) < 0) throw std::bad_alloc();
    return true;
  }
  if (undecodable_.contains(n)) return false;
  const int key = KeyFor(n, INT32_MAX);
  // Going on from where decoding stands is right when it passes the keyframe anyway; otherwise that
  // keyframe, an earlier one, and the start.
  if (started_ && key <= next_packet_ && key >= start_packet_ && last_output_ < n && DecodeUntil(n)) return true;
  for (int start : {key, KeyFor(n, key), 0}) {
    if (Start(start) && DecodeUntil(n)) return true;
    if (start == 0) break;
  }
  undecodable_.insert(n);
  return false;
}

bool FrameSeeker::Start(int packet) {
  decoder_.Reset();
  started_ = false;
  AVFormatContext& format = file_.Format();
  const AVStream& stream = *format.streams[packets_.stream];
  int status;
  if (packet == 0 && seek_by_bytes_) {
    status = av_seek_frame(&format, stream.index, 0, AVSEEK_FLAG_BYTE);
  } else if (seek_by_bytes_) {
    int with_place = packet;  // a packet the demuxer split from a larger one has no place of its own
    while (with_place > 0 && packets_.packets[static_cast<size_t>(with_place)].pos < 0) --with_place;
    status = av_seek_frame(&format, stream.index, packets_.packets[static_cast<size_t>(with_place)].pos, AVSEEK_FLAG_BYTE);
  } else {
    const IndexedPacket& p = packets_.packets[static_cast<size_t>(packet)];
    int64_t time = seek_by_dts_ && p.dts != AV_NOPTS_VALUE ? p.dts : list_.pts[static_cast<size_t>(packet)];
    if (packet == 0) time = std::min(time, p.dts != AV_NOPTS_VALUE ? p.dts : time);
    status = av_seek_frame(&format, stream.index, time, AVSEEK_FLAG_BACKWARD);
  }
  if (status < 0) return false;
  started_ = true;
  start_packet_ = next_packet_ = packet;
  skipping_ = true;
  floor_pts_ = packet == 0 ? INT64_MIN : list_.pts[static_cast<size_t>(packet)];
  last_output_ = -1;
  return true;
}

bool FrameSeeker::ReadVideoPacket() {
  while (file_.NextPacket(packet_.get()))
    if (packet_->stream_index == packets_.stream) return true;
  return false;
}

// The packet's place in decode order, by its presentation time where it has one: Matroska has no decode
// times, and those libavformat makes up for it differ after a seek. -1 when the index has no such packet.
int FrameSeeker::Locate(const AVPacket& packet) const {
  const bool timed = packet.pts != AV_NOPTS_VALUE;
  const auto& map = timed ? by_pts_ : by_dts_;
  const int64_t time = timed ? packet.pts : packet.dts;
  if (time == AV_NOPTS_VALUE) return -1;
  const auto found = map.find(time);
  return found == map.end() ? -1 : found->second;
}

// The picture a decoded frame is, by its timestamp; one the decoder could not time follows the one
// before it. -1 when it cannot be told.
int FrameSeeker::PictureOf(const AVFrame& frame) const {
  if (frame.pts == AV_NOPTS_VALUE) return last_output_ >= 0 && last_output_ + 1 < Count() ? last_output_ + 1 : -1;
  const auto at = std::lower_bound(list_.pictures.begin(), list_.pictures.end(), frame.pts,
                                   [](const ListedPicture& p, int64_t pts) { return p.pts < pts; });
  return at != list_.pictures.end() && at->pts == frame.pts ? static_cast<int>(at - list_.pictures.begin()) : -1;
}

bool FrameSeeker::DecodeUntil(int n) {
  for (;;) {
    const int got = decoder_.Receive(*decoded_);
    if (got < 0) {
      started_ = false;  // drained: another picture needs a new start
      return false;
    }
    if (got > 0) {
      ++decoded_count_;
      const int picture = PictureOf(*decoded_);
      const bool leading = decoded_->pts != AV_NOPTS_VALUE && decoded_->pts < floor_pts_;
      if (picture < 0 || leading) {
        av_frame_unref(decoded_.get());
        continue;
      }
      last_output_ = picture;
      if (picture == n) {
        av_frame_unref(served_.get());
        av_frame_move_ref(served_.get(), decoded_.get());
        return true;
      }
      cache_.Put(picture, *decoded_);
      av_frame_unref(decoded_.get());
      if (picture > n) return false;  // shown after the one asked for: that one will not come from here
      continue;
    }
    if (!ReadVideoPacket()) {
      decoder_.Send(nullptr);
      continue;
    }
    const int located = Locate(*packet_);
    if (skipping_) {
      if (located > start_packet_) return false;  // the seek landed past the keyframe
      if (located < start_packet_) continue;
      skipping_ = false;
    }
    next_packet_ = (located >= 0 ? located : next_packet_) + 1;
    decoder_.Send(packet_.get());  // a damaged packet is passed over, as ffmpeg does
  }
}

}  // namespace frameserve
