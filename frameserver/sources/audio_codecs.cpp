#include "frameserver/sources/audio_codecs.h"

#include <array>

#include "frameserver/formats/find_row.h"

namespace frameserve {
namespace {

// Each pre-roll was measured on streams made with ffmpeg's encoders: the least that gives every packet
// after it byte for byte as decoding from the first packet does, with room to spare.
constexpr std::array kCodecs = {
    // Each packet stands alone.
    AudioCodecFacts{AV_CODEC_ID_FLAC, 0, 0, nullptr},
    AudioCodecFacts{AV_CODEC_ID_ALAC, 0, 0, nullptr},
    AudioCodecFacts{AV_CODEC_ID_WAVPACK, 0, 0, nullptr},
    // The filter bank's history: one frame renews it. The fixed-point decoders, ffmpeg's choice for these
    // two, round each sample with the error of the last one carried in (error feedback): a start stays
    // within one step of 16-bit of the straight decode, never settling exactly.
    AudioCodecFacts{AV_CODEC_ID_MP1, 2, 0, nullptr},
    AudioCodecFacts{AV_CODEC_ID_MP2, 2, 0, nullptr},
    // A frame's data may begin up to 511 bytes back, in earlier frames (the bit reservoir): twenty of
    // the smallest frames (8 kbit/s at 22.05 kHz) and the overlap.
    AudioCodecFacts{AV_CODEC_ID_MP3, 24, 0, nullptr},
    // The overlap with the previous frame. Noise substitution (PNS) draws from a random generator that
    // runs from the decoder's opening: no pre-roll renews it, and bands coded as noise differ.
    AudioCodecFacts{AV_CODEC_ID_AAC, 2, 0, nullptr},
    // The overlap with the previous frame. Dither for coefficients coded with no bits draws from a random
    // generator that runs from the decoder's opening, which no pre-roll renews; consistent noise
    // generation seeds it from each frame instead, so that any window decodes as the straight decode
    // does. That decode is ffmpeg's with -cons_noisegen 1; its default one differs in the dither alone.
    AudioCodecFacts{AV_CODEC_ID_AC3, 2, 0, "cons_noisegen=1"},
    AudioCodecFacts{AV_CODEC_ID_EAC3, 2, 0, "cons_noisegen=1"},
    // The first packet after a start only primes the overlap; the next comes out exactly.
    AudioCodecFacts{AV_CODEC_ID_VORBIS, 2, 0, nullptr},
    // CELT predicts each band's energy from the previous frame's: a difference halves every 20 ms and
    // is gone from the 32-bit floats after 0.6 to 0.8 s; SILK settles within six packets.
    AudioCodecFacts{AV_CODEC_ID_OPUS, 2, 1000, nullptr},
};

constexpr AudioCodecFacts kUnknown{AV_CODEC_ID_NONE, 8, 250, nullptr};
constexpr AudioCodecFacts kPcm{AV_CODEC_ID_NONE, 0, 0, nullptr};

}  // namespace

const AudioCodecFacts& AudioCodecFactsOf(AVCodecID id) {
  // The PCM codecs, which keep no state at all, are numbered together before the ADPCM ones.
  if (id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT) return kPcm;
  const AudioCodecFacts* row = FindRow<AudioCodecFacts>(kCodecs, [&](const AudioCodecFacts& c) { return c.id == id; });
  return row ? *row : kUnknown;
}

}  // namespace frameserve
