/*
 * Decodes audio packets to learn how the straight decode begins and ends, and how many samples
 * each packet makes. MeasureHead steps from a new decoder until the first played sample appears.
 * MeasureTail decodes again from an earlier start and sums the last packets' samples and the
 * samples trimmed from their ends. CountByDecoding decodes the whole stream. Each depends on
 * AudioDecoding naming every frame by the packet it came from.
 */
#include "frameserver/sources/audio_measure.h"

#include <algorithm>

namespace frameserve {
namespace {

// Counts are indexed by packet number, so the vector is extended as higher packets arrive; a
// packet that makes no frame still gets a zero entry.
void Grow(std::vector<int64_t>& counts, int64_t packet) {
  if (static_cast<int64_t>(counts.size()) <= packet) counts.resize(static_cast<size_t>(packet) + 1);
}

}  // namespace

AudioHead MeasureHead(AudioDecoding& decoding) {
  AudioHead head;
  int64_t skip = 0;  // still to skip, as the decoder counts it
  while (head.first_packet < 0) {
    const DecodeStep step = decoding.Step([&](int64_t packet, const AVFrame& frame) {
      Grow(head.counts, packet);
      head.counts[static_cast<size_t>(packet)] += frame.nb_samples;
      if (head.first_packet >= 0) return;
      // A frame's side data says all that is still to skip from it on; a frame to drop counts against it.
      if (const int64_t said = TrimOf(frame).skip) skip = said;
      const bool dropped = frame.flags & AV_FRAME_FLAG_DISCARD;
      // With 1105 to skip and frames of 1024, the first frame is skipped whole (lead 1024, skip
      // 81), and the second becomes the first played, bringing lead to 1105.
      if (dropped || skip >= frame.nb_samples) {
        skip = dropped ? std::max<int64_t>(skip - frame.nb_samples, 0) : skip - frame.nb_samples;
        head.lead += frame.nb_samples;
        return;
      }
      head.lead += skip;
      head.first_packet = packet;
      head.format = static_cast<AVSampleFormat>(frame.format);
      head.rate = frame.sample_rate;
      head.channels = frame.ch_layout.nb_channels;
    });
    // If the stream ends before any sample is played, first_packet stays -1 and the format is
    // taken from the decoder below.
    if (step.packet < 0) break;
    Grow(head.counts, step.packet);
    if (!step.decoded) head.bad.push_back(step.packet);
  }
  const AVCodecContext& context = decoding.Decoder().Context();
  const AVCodecParameters& params = *decoding.Stream().codecpar;
  if (head.first_packet < 0) {
    head.format = context.sample_fmt;
    head.rate = context.sample_rate;
    head.channels = context.ch_layout.nb_channels;
  }
  // The first positive count among the decoder's and the stream's bit depths is kept.
  for (const int bits : {context.bits_per_raw_sample, params.bits_per_raw_sample, params.bits_per_coded_sample})
    if (head.bits <= 0) head.bits = bits;
  return head;
}

AudioTail MeasureTail(AudioDecoding& decoding, int64_t first_packet, int64_t start) {
  AudioTail tail;
  tail.first_packet = first_packet;
  tail.counts.resize(static_cast<size_t>(decoding.Packets().Count() - first_packet));
  decoding.Restart(start);
  for (;;) {
    const DecodeStep step = decoding.Step([&](int64_t packet, const AVFrame& frame) {
      // Packets before first_packet are decoded only to renew the decoder and are left out of the
      // counts.
      if (packet < first_packet) return;
      tail.counts[static_cast<size_t>(packet - first_packet)] += frame.nb_samples;
      // ffmpeg drops a frame's end only when the frame holds that much.
      const int64_t discard = TrimOf(frame).discard;
      if (discard <= frame.nb_samples) tail.discard += discard;
    });
    if (step.packet < 0) break;
    if (!step.decoded && step.packet >= first_packet) tail.bad.push_back(step.packet);
  }
  return tail;
}

std::vector<int64_t> CountByDecoding(AudioDecoding& decoding) {
  std::vector<int64_t> counts(static_cast<size_t>(decoding.Packets().Count()));
  const auto count = [&](int64_t packet, const AVFrame& frame) { counts[static_cast<size_t>(packet)] += frame.nb_samples; };
  while (decoding.Step(count).packet >= 0) {
  }
  return counts;
}

}  // namespace frameserve
