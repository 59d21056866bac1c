#include "frameserver/sources/audio_decoder.h"

extern "C" {
#include <libavutil/intreadwrite.h>
}

#include "frameserver/env/errors.h"
#include "frameserver/sources/audio_codecs.h"

namespace frameserve {

FrameTrim TrimOf(const AVFrame& frame) {
  const AVFrameSideData* side = av_frame_get_side_data(&frame, AV_FRAME_DATA_SKIP_SAMPLES);
  if (!side || side->size < 10) return {};
  return {AV_RL32(side->data), AV_RL32(side->data + 4)};
}

AudioDecoder::AudioDecoder(const AVStream& stream, const std::string& path)
    : params_(avcodec_parameters_alloc()),
      time_base_(stream.time_base),
      codec_(avcodec_find_decoder(stream.codecpar->codec_id)),
      failure_("MediaSource: cannot decode the audio of '" + path + "'"),
      frame_(NewFrame()) {
  if (!params_) throw std::bad_alloc();
  CheckAv(avcodec_parameters_copy(params_.get(), stream.codecpar), failure_);
  if (!codec_) throw MediaError(failure_ + ": no decoder for " + avcodec_get_name(stream.codecpar->codec_id));
  Restart();
}

void AudioDecoder::Restart() {
  context_.reset(avcodec_alloc_context3(codec_));
  if (!context_) throw std::bad_alloc();
  CheckAv(avcodec_parameters_to_context(context_.get(), params_.get()), failure_);
  context_->pkt_timebase = time_base_;
  // One thread: the samples are the same, and a frame comes out for each packet as it goes in.
  context_->thread_count = 1;
  // Skipping and dropping samples is left to us, who know where each packet's samples lie.
  context_->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
  AVDictionary* options = nullptr;
  if (const char* wanted = AudioCodecFactsOf(codec_->id).options) av_dict_parse_string(&options, wanted, "=", ":", 0);
  const int status = avcodec_open2(context_.get(), codec_, &options);
  av_dict_free(&options);  // what the decoder did not take
  CheckAv(status, failure_);
}

bool AudioDecoder::Send(const AVPacket* packet) {
  const int status = avcodec_send_packet(context_.get(), packet);
  // Every frame is taken before the next packet comes, so a decoder never turns one away for being full.
  return status >= 0 || status == AVERROR_EOF;
}

const AVFrame* AudioDecoder::Receive() {
  return avcodec_receive_frame(context_.get(), frame_.get()) >= 0 ? frame_.get() : nullptr;
}

}  // namespace frameserve
