// What a stream holds that its packets cannot tell, measured by decoding them the first time it is
// opened: how ffmpeg's straight decode begins and ends (the samples it skips at the start and drops at
// the end, which the container or the codec says in as many ways as there are formats), and, where
// neither the packets' times nor the codec's parser count them, how many samples each packet makes.
#pragma once

#include <cstdint>
#include <vector>

#include "frameserver/sources/audio_decoding.h"

namespace frameserve {

struct AudioHead {
  int64_t first_packet = -1;    // the packet the first sample played comes from; -1: none does
  int64_t lead = 0;             // raw samples decoded before that sample, which ffmpeg skips
  std::vector<int64_t> counts;  // raw samples of each packet up to first_packet
  AVSampleFormat format = AV_SAMPLE_FMT_NONE;  // of the first frame, else as the decoder opened
  int rate = 0;
  int channels = 0;
  int bits = 0;                 // significant bits of a sample, where the codec says
  std::vector<int64_t> bad;     // packets that could not be decoded
};

// The straight decode's first sample, skipped up to as ffmpeg skips: the samples the frames' side data
// say, and whole frames of packets the demuxer marks to be dropped (an MP4 edit list that starts inside
// the track). decoding must stand at the first packet with a new decoder.
AudioHead MeasureHead(AudioDecoding& decoding);

struct AudioTail {
  int64_t first_packet = 0;     // the first of the packets measured, to the end of the stream
  std::vector<int64_t> counts;  // their raw samples, as decoded
  int64_t discard = 0;          // raw samples dropped at the end
  std::vector<int64_t> bad;
};

// The last packets from first_packet on, decoding from start, which is early enough before it that the
// decoder is renewed there.
AudioTail MeasureTail(AudioDecoding& decoding, int64_t first_packet, int64_t start);

// Each packet's raw samples, by decoding the whole stream from where decoding stands.
std::vector<int64_t> CountByDecoding(AudioDecoding& decoding);

}  // namespace frameserve
