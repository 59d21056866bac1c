#include "frameserver/sources/media_audio.h"

#include <algorithm>
#include <cstring>

#include "frameserver/env/errors.h"
#include "frameserver/sources/audio_measure.h"

namespace frameserve {
namespace {

// The last packets decoded at open to see how the straight decode ends: the encoder's padding that
// ffmpeg drops spans one or two of them.
constexpr int64_t kTailPackets = 4;

}  // namespace

MediaAudio::MediaAudio(const MediaFile& file, IndexedStream& packets)
    : file_(file),
      packets_(packets),
      stream_(*file.Format().streams[packets.stream]),
      codec_(AudioCodecFactsOf(stream_.codecpar->codec_id)) {
  if (!packets.ends) {
    packets.ends = Measure(packets);
    // Measuring left the decoder at the end. Windows from the start are served by a new one from the
    // first packet, as ffmpeg's straight decode: no pre-roll renews AAC's noise generator.
    decoding_.reset();
  }
  const AudioEnds& ends = *packets.ends;
  if (ends.rate <= 0 || ends.channels <= 0)
    throw MediaError("MediaSource: the audio of '" + file.Path() + "' has no sample rate or no channels");
  rate_ = ends.rate;
  channels_ = ends.channels;
  type_ = &SampleFormatOfAv(static_cast<AVSampleFormat>(ends.format), ends.bits);
  std::vector<int64_t> counts;
  for (const IndexedPacket& packet : packets.packets) counts.push_back(packet.samples);
  spans_ = AudioSpans(counts, ends.lead, ends.tail);
  // ffmpeg moves the first frame's timestamp on by the samples it skips, in the stream's time base.
  const int64_t first = spans_.Samples() > 0 ? spans_.PacketAt(0) : 0;
  const IndexedPacket& indexed = packets.packets[static_cast<size_t>(first)];
  const int64_t time = indexed.pts != AV_NOPTS_VALUE ? indexed.pts : indexed.dts;
  if (spans_.Samples() > 0 && time != AV_NOPTS_VALUE) {
    const int64_t skipped = av_rescale_q(-spans_.First(first), AVRational{1, rate_}, stream_.time_base);
    start_time_ = static_cast<double>(time + skipped) * av_q2d(stream_.time_base);
  } else if (stream_.start_time != AV_NOPTS_VALUE) {
    start_time_ = static_cast<double>(stream_.start_time) * av_q2d(stream_.time_base);
  }
  sample_bytes_ = int64_t{type_->layout.width} * channels_;
  converter_.emplace(*type_, channels_, "MediaSource: cannot convert the audio of '" + file.Path() + "'");
  kept_.emplace(2 * std::max<int64_t>(rate_, 1 << 16), sample_bytes_);
}

AudioDecoding& MediaAudio::Decoding() {
  if (!decoding_) decoding_.emplace(file_, packets_);
  return *decoding_;
}

AudioEnds MediaAudio::Measure(IndexedStream& packets) {
  AudioDecoding& decoding = Decoding();
  std::vector<int64_t> counts = CountsFromIndex(packets, stream_.codecpar->sample_rate);
  if (counts.empty()) {
    counts = CountByDecoding(decoding);
    decoding.Restart(0);
  }
  const AudioHead head = MeasureHead(decoding);
  bad_.insert(head.bad.begin(), head.bad.end());
  AudioEnds ends{head.rate, head.channels, head.format, head.bits, 0, 0};
  if (head.first_packet < 0) {  // nothing in the stream decodes
    for (IndexedPacket& packet : packets.packets) packet.samples = 0;
    return ends;
  }
  std::copy(head.counts.begin(), head.counts.end(), counts.begin());
  ends.lead = head.lead;

  rate_ = head.rate;  // for the pre-roll, counted in samples
  const int64_t last = static_cast<int64_t>(counts.size()) - 1;
  const int64_t tail_first = std::max<int64_t>(last + 1 - kTailPackets, 0);
  int64_t start = PrerollStart(AudioSpans(counts, ends.lead, 0), tail_first);
  // Ogg works out the end's trimming from the pages before the last: a decode begun on the last page
  // would not drop it.
  const int64_t last_group = decoding.Packets().GroupStart(last);
  if (start >= last_group && last_group > 0) start = decoding.Packets().GroupStart(last_group - 1);
  const AudioTail tail = MeasureTail(decoding, tail_first, start);
  std::copy(tail.counts.begin(), tail.counts.end(), counts.begin() + tail_first);
  bad_.insert(tail.bad.begin(), tail.bad.end());
  ends.tail = tail.discard;
  for (size_t i = 0; i < counts.size(); ++i) packets.packets[i].samples = counts[i];
  return ends;
}

void MediaAudio::Describe(VideoInfo& vi) const {
  vi.audio_samples_per_second = rate_;
  vi.sample_type = type_->layout.code;
  vi.nchannels = channels_;
  vi.num_audio_samples = Samples();
}

int64_t MediaAudio::PrerollStart(const AudioSpans& spans, int64_t packet) const {
  const int64_t preroll = int64_t{codec_.preroll_ms} * rate_ / 1000;
  int64_t start = packet;
  while (start > 0 && (packet - start < codec_.preroll_packets || spans.First(packet) - spans.First(start) < preroll))
    --start;
  return start;
}

int64_t MediaAudio::WarmFrom(int64_t start) const {
  // From the first packet on, a new decoder is the straight decode itself.
  if (start == 0) return 0;
  const int64_t preroll = int64_t{codec_.preroll_ms} * rate_ / 1000;
  const int64_t count = static_cast<int64_t>(packets_.packets.size());
  int64_t warm = start;
  while (warm < count && (warm - start < codec_.preroll_packets || spans_.First(warm) - spans_.First(start) < preroll))
    ++warm;
  return warm;
}

void MediaAudio::Read(uint8_t* out, int64_t first, int64_t count) {
  while (count > 0) {
    if (kept_->Holds(first)) {
      const int64_t n = std::min(count, kept_->End() - first);
      kept_->CopyOut(first, n, out);
      out += n * sample_bytes_;
      first += n;
      count -= n;
    } else if (!DecodeUntil(first)) {
      // The file ended before the index: what is missing is silence.
      std::memset(out, type_->layout.silence, static_cast<size_t>(count * sample_bytes_));
      return;
    }
  }
}

bool MediaAudio::DecodeUntil(int64_t sample) {
  const int64_t packet = spans_.PacketAt(sample);
  AudioDecoding& decoding = Decoding();
  const int64_t next = decoding.Upcoming();
  // Going on costs what it skips; a seek costs the pre-roll. Within a second, go on.
  const int64_t reach = std::max<int64_t>(int64_t{codec_.preroll_ms} * rate_ / 1000, rate_);
  // The last packet gets its last frames only when the decoder is drained: until then it is still open.
  const bool open = next == packet + 1 && placing_ == packet;
  const bool goes_on = next >= 0 && (next <= packet || open) && packet >= warm_from_ &&
                       spans_.First(packet) - spans_.First(next) <= reach;
  if (!goes_on) {
    warm_from_ = WarmFrom(decoding.Restart(PrerollStart(spans_, packet)));
    placing_ = -1;
    kept_->Clear();
  }
  while (!kept_->Holds(sample))
    if (!DecodeNext()) return kept_->Holds(sample);
  return true;
}

bool MediaAudio::DecodeNext() {
  const DecodeStep step = Decoding().Step([&](int64_t packet, const AVFrame& frame) { Place(packet, frame); });
  if (step.packet < 0) {
    FinishPacket();
    return false;
  }
  if (placing_ != step.packet) {  // a packet that made no frame
    FinishPacket();
    placing_ = step.packet;
    placed_ = 0;
  }
  if (!step.decoded && step.packet >= warm_from_) bad_.insert(step.packet);
  // Only the last packet gets more frames, when the decoder is drained at the end of the stream.
  if (step.packet + 1 < static_cast<int64_t>(packets_.packets.size())) FinishPacket();
  return true;
}

void MediaAudio::Place(int64_t packet, const AVFrame& frame) {
  if (packet != placing_) {
    FinishPacket();
    placing_ = packet;
    placed_ = 0;
  }
  // Before the decoder is renewed its samples are not the straight decode's; a frame of another rate or
  // channel count (a stream that changes midway) is not this clip's.
  if (packet < warm_from_ || frame.sample_rate != rate_ || frame.ch_layout.nb_channels != channels_) return;
  const int64_t n = std::min<int64_t>(frame.nb_samples, spans_.Count(packet) - placed_);
  if (n <= 0) return;
  // The frame's samples that lie inside the stream: none of the lead, none of the padding.
  const int64_t at = spans_.First(packet) + placed_;
  const int64_t from = std::clamp<int64_t>(-at, 0, n);
  const int64_t to = std::clamp<int64_t>(spans_.Samples() - at, from, n);
  kept_->Append(at + from, to - from, [&](uint8_t* where, int64_t offset, int64_t run) {
    converter_->Convert(frame, static_cast<int>(from + offset), static_cast<int>(run), where);
  });
  placed_ += n;
}

void MediaAudio::FinishPacket() {
  if (placing_ < warm_from_) return;
  const int64_t at = std::max<int64_t>(spans_.First(placing_) + placed_, 0);
  const int64_t end = std::min(spans_.First(placing_) + spans_.Count(placing_), spans_.Samples());
  kept_->Append(at, end - at, [&](uint8_t* where, int64_t, int64_t run) {
    std::memset(where, type_->layout.silence, static_cast<size_t>(run * sample_bytes_));
  });
  placed_ = spans_.Count(placing_);
}

}  // namespace frameserve
