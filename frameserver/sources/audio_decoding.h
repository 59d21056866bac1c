// A stream's packets and its decoder, stepped together one packet at a time, each frame named by the
// packet it came from.
#pragma once

#include <cstdint>

#include "frameserver/sources/audio_decoder.h"
#include "frameserver/sources/audio_packets.h"

namespace frameserve {

struct DecodeStep {
  int64_t packet = -1;   // the packet decoded; -1 at the end of the stream
  bool decoded = true;   // false: the decoder could not decode it
};

class AudioDecoding {
 public:
  // Opened at the stream's first packet, with a new decoder. file (whose streams are probed) and index
  // must outlive this.
  AudioDecoding(const MediaFile& file, const IndexedStream& index)
      : stream_(*file.Format().streams[index.stream]), packets_(file, index), decoder_(stream_, file.Path()),
        packet_(NewPacket()) {}

  // The stream as probed when the file was opened.
  const AVStream& Stream() const { return stream_; }
  const AudioPackets& Packets() const { return packets_; }
  const AudioDecoder& Decoder() const { return decoder_; }
  // The packet the next step decodes; -1 once the stream has ended.
  int64_t Upcoming() const { return ended_ ? -1 : packets_.Upcoming(); }

  // Goes back or on to a packet at or before number, with a new decoder; returns the packet decoding
  // starts from.
  int64_t Restart(int64_t number) {
    const int64_t start = packets_.SeekBefore(number);
    decoder_.Restart();
    ended_ = false;
    last_ = -1;
    return start;
  }

  // Decodes the next packet, handing each frame it makes to on_frame(packet, frame). At the end of the
  // stream the decoder gives up what it still holds, as part of the last packet.
  template <typename OnFrame>
  DecodeStep Step(OnFrame&& on_frame) {
    DecodeStep step;
    if (ended_ || !packets_.Next(packet_.get(), step.packet)) {
      if (!ended_ && last_ >= 0 && decoder_.Send(nullptr))
        while (const AVFrame* frame = decoder_.Receive()) on_frame(last_, *frame);
      ended_ = true;
      return {};
    }
    step.decoded = decoder_.Send(packet_.get());
    while (const AVFrame* frame = decoder_.Receive()) on_frame(step.packet, *frame);
    last_ = step.packet;
    return step;
  }

 private:
  const AVStream& stream_;
  AudioPackets packets_;
  AudioDecoder decoder_;
  AvPtr<AVPacket> packet_;
  int64_t last_ = -1;  // the packet decoded last since the decoder started
  bool ended_ = false;
};

}  // namespace frameserve
