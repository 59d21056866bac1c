// What decoding an audio codec from the middle of a stream takes, one row per codec: how much must be
// decoded and dropped after a seek before its samples come out as the straight decode has them, and the
// decoder options that make such a start possible at all.
#pragma once

#include <cstdint>

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace frameserve {

struct AudioCodecFacts {
  AVCodecID id;
  int preroll_packets;  // packets decoded and dropped before the first one served after a seek
  int preroll_ms;       // and at least this much sound before it
  const char* options;  // decoder options as "key=value:key=value"; null: none
};

// The row of a codec; for a codec without one, a pre-roll long enough for any codec that keeps state
// across a few frames.
const AudioCodecFacts& AudioCodecFactsOf(AVCodecID id);

}  // namespace frameserve
