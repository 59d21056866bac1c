#include "frameserver/sources/packet_parsers.h"

#include <new>

namespace frameserve {

bool TicksCountSamples(AVRational time_base, int rate) {
  return rate > 0 && time_base.num > 0 && int64_t{time_base.den} >= int64_t{time_base.num} * rate;
}

std::unique_ptr<PacketParser> PacketParser::For(const AVStream& stream) {
  const AVCodecParameters& params = *stream.codecpar;
  const bool audio = params.codec_type == AVMEDIA_TYPE_AUDIO;
  // FFmpeg's MPEG-2 parser joins the two field pictures of a frame into one packet itself.
  const bool wanted = audio ? !TicksCountSamples(stream.time_base, params.sample_rate) : params.codec_id == AV_CODEC_ID_H264;
  if (!wanted) return nullptr;
  AvPtr<AVCodecParserContext> parser(av_parser_init(params.codec_id));
  // Without a parser the packet's size can still tell an audio packet's samples (PCM).
  if (!parser && !audio) return nullptr;
  return std::unique_ptr<PacketParser>(new PacketParser(stream, std::move(parser)));
}

PacketParser::PacketParser(const AVStream& stream, AvPtr<AVCodecParserContext> parser)
    : parser_(std::move(parser)),
      context_(avcodec_alloc_context3(nullptr)),
      params_(avcodec_parameters_alloc()),
      audio_(stream.codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
  if (!context_ || !params_) throw std::bad_alloc();
  // The stream's headers (H.264's parameter sets in Matroska, AAC's configuration, Vorbis's and Opus's
  // header packets) come with its parameters.
  CheckAv(avcodec_parameters_copy(params_.get(), stream.codecpar), "MediaSource: cannot read a stream's parameters");
  CheckAv(avcodec_parameters_to_context(context_.get(), params_.get()), "MediaSource: cannot read a stream's parameters");
  // Each packet is one frame already: the parser only reads it.
  if (parser_) parser_->flags |= PARSER_FLAG_COMPLETE_FRAMES;
}

void PacketParser::Read(const AVPacket& packet, IndexedPacket& indexed) {
  if (parser_) {
    uint8_t* out = nullptr;
    int out_size = 0;
    // A parser that recognises an audio packet sets its duration, 0 being a count too (a first Vorbis
    // packet makes no sample).
    parser_->duration = -1;
    av_parser_parse2(parser_.get(), context_.get(), &out, &out_size, packet.data, packet.size, AV_NOPTS_VALUE,
                     AV_NOPTS_VALUE, -1);
    if (!audio_) {
      // H.264's parser gives a field a field order only when it completes the field pair the packet
      // before began (the same frame_num, the other parity).
      const bool field = parser_->picture_structure == AV_PICTURE_STRUCTURE_TOP_FIELD ||
                         parser_->picture_structure == AV_PICTURE_STRUCTURE_BOTTOM_FIELD;
      indexed.second_field = field && parser_->field_order != AV_FIELD_UNKNOWN;
      return;
    }
    if (parser_->duration >= 0) {
      indexed.samples = parser_->duration;
      return;
    }
  }
  const int count = av_get_audio_frame_duration2(params_.get(), packet.size);
  if (count > 0) indexed.samples = count;
}

}  // namespace frameserve
