// One audio stream of a media file, decoded by libavcodec and served as ffmpeg's straight decode of the
// stream gives its samples, from any start and in any order. A window is decoded from a packet far
// enough before it that the decoder's state is renewed (audio_codecs.cpp says how far for each codec),
// and a window asked right after the last one goes on with the same decoder, without a seek. The stream
// is read only once a window is asked for, except at its first open, when its ends are measured.
#pragma once

#include <cstdint>
#include <optional>
#include <set>

#include "frameserver/formats/sample_formats.h"
#include "frameserver/sources/audio_codecs.h"
#include "frameserver/sources/audio_decoding.h"
#include "frameserver/sources/audio_spans.h"
#include "frameserver/sources/sample_converter.h"
#include "frameserver/sources/sample_ring.h"
#include "host/video_info.h"

namespace frameserve {

class MediaAudio {
 public:
  // packets: the stream's, as file's index lists them; both must outlive this. Where the index does not
  // yet hold the stream's ends (AudioEnds), they are measured and put in it, to be kept with it.
  MediaAudio(const MediaFile& file, IndexedStream& packets);

  // The audio half of a clip's properties: rate, sample type, channels and length.
  void Describe(VideoInfo& vi) const;
  int64_t Samples() const { return spans_.Samples(); }
  // Seconds: where ffmpeg places the first sample, on the file's timeline.
  double StartTime() const { return start_time_; }
  // Packets its decoder has refused so far (data read whole but not decodable), each once.
  int64_t BadPackets() const { return static_cast<int64_t>(bad_.size()); }

  // count samples of the stream from sample first on, inside [0, Samples()), in the clip's sample type.
  void Read(uint8_t* out, int64_t first, int64_t count);

 private:
  // The stream's ends, and each packet's samples into packets.
  AudioEnds Measure(IndexedStream& packets);
  AudioDecoding& Decoding();
  // The packet to start decoding from so that packet comes out as the straight decode gives it.
  int64_t PrerollStart(const AudioSpans& spans, int64_t packet) const;
  // The first packet that comes out right when decoding starts at start.
  int64_t WarmFrom(int64_t start) const;
  // Decodes until stream sample is kept; false when the stream ends before it.
  bool DecodeUntil(int64_t sample);
  bool DecodeNext();
  void Place(int64_t packet, const AVFrame& frame);
  // Silence for what the packet being placed did not make (a packet that could not be decoded).
  void FinishPacket();

  const MediaFile& file_;
  const IndexedStream& packets_;
  const AVStream& stream_;  // as probed when the file was opened
  std::optional<AudioDecoding> decoding_;
  const AudioCodecFacts& codec_;
  const SampleFormat* type_ = nullptr;
  int rate_ = 0;
  int channels_ = 0;
  int64_t sample_bytes_ = 0;  // of all channels
  AudioSpans spans_;
  double start_time_ = 0;
  std::optional<SampleConverter> converter_;
  // The last second or so decoded, so that a window stepped back a little is served without decoding.
  std::optional<SampleRing> kept_;
  std::set<int64_t> bad_;

  int64_t warm_from_ = 0;  // the first packet of the current decode that comes out right
  int64_t placing_ = -1;   // the packet whose frames are being placed
  int64_t placed_ = 0;     // its samples placed so far
};

}  // namespace frameserve
