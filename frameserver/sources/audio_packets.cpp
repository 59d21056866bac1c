#include "frameserver/sources/audio_packets.h"

#include <algorithm>

namespace frameserve {

AudioPackets::AudioPackets(const MediaFile& file, const IndexedStream& index)
    : origin_(file), stream_(index.stream), packets_(index.packets), held_(NewPacket()) {
  for (size_t i = 0; i < packets_.size(); ++i) {
    const int64_t pos = packets_[i].pos;
    if (pos >= 0 && (i == 0 || pos != packets_[i - 1].pos)) group_starts_.emplace_back(pos, static_cast<int64_t>(i));
  }
  std::sort(group_starts_.begin(), group_starts_.end());
  Open();
}

void AudioPackets::Open() {
  file_ = MediaFile::Again(origin_);
  AVFormatContext& input = file_->Format();
  // The other streams' packets are skipped unread where the container allows it.
  for (unsigned i = 0; i < input.nb_streams; ++i)
    if (static_cast<int>(i) != stream_) input.streams[i]->discard = AVDISCARD_ALL;
  av_packet_unref(held_.get());
  holding_ = false;
  next_ = 0;
}

int64_t AudioPackets::GroupStart(int64_t number) const {
  // Packets of one group share their place, or have none of their own (frames after the first of a PES).
  while (number > 0) {
    const int64_t pos = packets_[static_cast<size_t>(number)].pos;
    if (pos >= 0 && pos != packets_[static_cast<size_t>(number - 1)].pos) break;
    --number;
  }
  return number;
}

int64_t AudioPackets::Place(const AVPacket& packet, bool check_time) const {
  if (packet.pos < 0) return -1;
  const auto group =
      std::lower_bound(group_starts_.begin(), group_starts_.end(), std::make_pair(packet.pos, int64_t{0}));
  if (group == group_starts_.end() || group->first != packet.pos) return -1;
  // A seek by timestamp into an Ogg page gives its later packets with the page's offset: their
  // timestamps tell them from the page's first.
  const int64_t pts = packets_[static_cast<size_t>(group->second)].pts;
  if (check_time && packet.pts != AV_NOPTS_VALUE && pts != AV_NOPTS_VALUE && packet.pts != pts) return -1;
  return group->second;
}

bool AudioPackets::Next(AVPacket* packet, int64_t& number) {
  if (next_ < 0) next_ = Find();
  while (next_ >= 0 && next_ < Count()) {
    if (holding_) {
      av_packet_unref(packet);
      av_packet_move_ref(packet, held_.get());
      holding_ = false;
    } else {
      if (!file_->NextPacket(packet)) break;
      if (packet->stream_index != stream_) continue;
      // A packet elsewhere than the index says: the demuxer skipped or split differently here (damaged
      // data). Take up the index where this packet lies, or pass over it.
      if (packet->pos >= 0 && packet->pos != packets_[static_cast<size_t>(next_)].pos) {
        const int64_t placed = Place(*packet, false);
        if (placed < 0) continue;
        next_ = placed;
      }
    }
    number = next_++;
    return true;
  }
  return false;
}

int64_t AudioPackets::Find() {
  av_packet_unref(held_.get());
  holding_ = false;
  while (file_->NextPacket(held_.get())) {
    if (held_->stream_index == stream_) {
      const int64_t placed = Place(*held_, true);
      if (placed >= 0) {
        holding_ = true;
        return placed;
      }
    }
    av_packet_unref(held_.get());
  }
  return -1;
}

int64_t AudioPackets::SeekBefore(int64_t number) {
  number = GroupStart(std::clamp<int64_t>(number, 0, Count() - 1));
  // The first packet: the file read anew is the straight read itself. A seek there may not be: an MP4
  // whose edit list starts inside its track gave other samples after a seek to its first packet.
  if (number == 0) {
    Open();
    return 0;
  }
  const IndexedPacket& target = packets_[static_cast<size_t>(number)];
  const int64_t time = target.dts != AV_NOPTS_VALUE ? target.dts : target.pts;
  if (time != AV_NOPTS_VALUE && av_seek_frame(&file_->Format(), stream_, time, AVSEEK_FLAG_BACKWARD) >= 0) {
    next_ = Find();
    if (next_ >= 0 && next_ <= number) return next_;
  }
  // By bytes, where the seek by timestamps landed late or inside an Ogg page. MP4 refuses, and a demuxer
  // that cannot start reading at a packet's offset finds nothing there.
  if (target.pos >= 0 && !(file_->Format().iformat->flags & AVFMT_NO_BYTE_SEEK) &&
      avformat_seek_file(&file_->Format(), stream_, target.pos, target.pos, target.pos, AVSEEK_FLAG_BYTE) >= 0) {
    next_ = Find();
    if (next_ >= 0 && next_ <= number) return next_;
  }
  // The start of a file opened anew is where the index began.
  Open();
  return 0;
}

}  // namespace frameserve
