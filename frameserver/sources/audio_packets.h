// The packets of one audio stream, read through a demuxer of their own (so that the video's seeks do
// not disturb them), each named by its number in the stream's index. After a seek, the packets read are
// matched to the index by where they lie in the file, so a seek that lands early, late or in the middle
// of a page is never taken for the packet asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "frameserver/av/av_handles.h"
#include "frameserver/sources/media_file.h"
#include "frameserver/sources/packet_index.h"

namespace frameserve {

class AudioPackets {
 public:
  // Opens file again: the next packet is the stream's first. file and index must outlive this.
  AudioPackets(const MediaFile& file, const IndexedStream& index);

  int64_t Count() const { return static_cast<int64_t>(packets_.size()); }
  const IndexedPacket& Indexed(int64_t number) const { return packets_[static_cast<size_t>(number)]; }
  // The first packet of the run that shares a place in the file with packet number (an Ogg page's
  // packets, a PES packet's frames); a seek lands on such a first packet at the earliest.
  int64_t GroupStart(int64_t number) const;

  // The number of the packet Next gives next; Count() once all are read.
  int64_t Upcoming() const { return next_; }
  // The next packet of the stream into packet, and its number; false at the end of the stream.
  bool Next(AVPacket* packet, int64_t& number);
  // Makes the next packet one at or before number, and returns its number: by the packets' timestamps,
  // else by their bytes, else from the start of a file opened anew.
  int64_t SeekBefore(int64_t number);

 private:
  void Open();
  // Reads on until a packet is matched to the index, and holds it; -1 at the end of the stream.
  int64_t Find();
  // The number of the group starting where packet lies, or -1 when no group of the index starts there.
  // check_time: a packet whose timestamp differs from the group's first is not taken for it.
  int64_t Place(const AVPacket& packet, bool check_time) const;

  const MediaFile& origin_;
  int stream_;
  const std::vector<IndexedPacket>& packets_;
  std::vector<std::pair<int64_t, int64_t>> group_starts_;  // (byte offset, packet number), by offset
  std::unique_ptr<MediaFile> file_;
  AvPtr<AVPacket> held_;  // read while matching, given by the next Next
  bool holding_ = false;
  int64_t next_ = 0;      // number of the next packet; -1 while unmatched
};

}  // namespace frameserve
