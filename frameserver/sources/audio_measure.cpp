#include "frameserver/sources/audio_measure.h"

#include <algorithm>

namespace frameserve {
namespace {

void Grow(std::vector<int64_t>& counts, int64_t packet) {
  if (static_cast<int64_t>(counts.size()) <= packet) counts.resize(static_cast<size_t>(packet) + 1);
}

// A packet's raw samples as its parser or its size tells them; -1 when neither does.
int64_t ParsedCount(AVCodecParserContext* parser, AVCodecContext* context, AVCodecParameters& params,
                    const AVPacket& packet) {
  if (parser) {
    uint8_t* out = nullptr;
    int out_size = 0;
    // A parser that recognises the packet sets its duration, 0 being a count too (a first Vorbis
    // packet makes no sample).
    parser->duration = -1;
    av_parser_parse2(parser, context, &out, &out_size, packet.data, packet.size, AV_NOPTS_VALUE, AV_NOPTS_VALUE, -1);
    if (parser->duration >= 0) return parser->duration;
  }
  const int count = av_get_audio_frame_duration2(&params, packet.size);
  return count > 0 ? count : -1;
}

std::vector<int64_t> CountByDecoding(const std::string& path, int stream, const IndexedStream& index) {
  AudioDecoding decoding(path, stream, index);
  std::vector<int64_t> counts(index.packets.size());
  const auto count = [&](int64_t packet, const AVFrame& frame) { counts[static_cast<size_t>(packet)] += frame.nb_samples; };
  while (decoding.Step(count).packet >= 0) {
  }
  return counts;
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
    if (step.packet < 0) break;
    Grow(head.counts, step.packet);
    if (!step.decoded) head.bad.push_back(step.packet);
  }
  const AVCodecContext& context = decoding.Decoder().Context();
  const AVCodecParameters& params = *decoding.Packets().Stream().codecpar;
  if (head.first_packet < 0) {
    head.format = context.sample_fmt;
    head.rate = context.sample_rate;
    head.channels = context.ch_layout.nb_channels;
  }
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

std::vector<int64_t> CountByReading(const std::string& path, int stream, const IndexedStream& index) {
  AudioPackets packets(path, stream, index);
  AVCodecParameters& params = *packets.Stream().codecpar;
  const AvPtr<AVCodecParserContext> parser(av_parser_init(params.codec_id));
  if (parser) parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
  const AvPtr<AVCodecContext> context(avcodec_alloc_context3(nullptr));
  if (!context) throw std::bad_alloc();
  CheckAv(avcodec_parameters_to_context(context.get(), &params),
          "MediaSource: cannot read the audio of '" + path + "'");
  std::vector<int64_t> counts(index.packets.size());
  const AvPtr<AVPacket> packet = NewPacket();
  for (int64_t number = 0; packets.Next(packet.get(), number);) {
    const int64_t count = ParsedCount(parser.get(), context.get(), params, *packet);
    if (count < 0) return CountByDecoding(path, stream, index);
    counts[static_cast<size_t>(number)] = count;
  }
  return counts;
}

}  // namespace frameserve
