/*
 * Turns a clip and an output path into a finished file: the extension picks one of four formats,
 * PlanFor works out and checks the frames and samples to read, and only then is the OutputFile
 * created. A sink for that format is built on the file, the render loop feeds it, and the sink is
 * destroyed before Commit moves the temporary into place. A throw anywhere before Commit leaves
 * the target as it was, since the OutputFile's destructor removes its temporary. RangeError's
 * message is built here from its kind, value and limit.
 */
#include "frameserver/writers/render.h"

#include <algorithm>
#include <string>

#include "frameserver/env/text.h"
#include "frameserver/writers/output_file.h"
#include "frameserver/writers/sinks.h"
#include "frameserver/writers/wav_writer.h"
#include "host/audio_math.h"

namespace frameserve {
namespace {

// Only kBeforeFirst, kPastLast, kEmpty, kNotOneFrame and kTooLongForWav use value; only kPastLast
// uses limit.
std::string RangeText(RangeError::Kind kind, int64_t value, int64_t limit) {
  const std::string v = std::to_string(value), l = std::to_string(limit);
  switch (kind) {
    case RangeError::Kind::kNoFrames: return "a range of frames needs a clip with frames";
    case RangeError::Kind::kNoFrameRate: return "the audio of a range of frames needs a clip with a frame rate";
    case RangeError::Kind::kBeforeFirst: return "first frame " + v + " is before the clip's first frame 0";
    case RangeError::Kind::kPastLast: return "first frame " + v + " is past the clip's last frame " + l;
    case RangeError::Kind::kEmpty: return "a range of " + v + " frames: at least 1 is needed";
    case RangeError::Kind::kNotOneFrame: return ".png holds one frame, not " + v;
    case RangeError::Kind::kTooLongForWav: return v + " samples are too long for a .wav file (4 GiB at most)";
  }
  return "bad range";
}

enum class Format { kY4m, kWav, kPng, kMkv };

// Standard output is Y4M whatever else is asked; the extension is compared lowercased, so .MKV is
// Matroska, and a path with no extension throws.
Format FormatOf(const std::filesystem::path& out) {
  if (out == "-") return Format::kY4m;
  const std::string ext = Lowercase(out.extension().string());
  if (ext == ".y4m") return Format::kY4m;
  if (ext == ".wav") return Format::kWav;
  if (ext == ".png") return Format::kPng;
  if (ext == ".mkv") return Format::kMkv;
  throw Error("cannot tell the format of '" + out.string() +
              "': the output must end in .y4m, .wav, .png or .mkv, or be - for Y4M on standard output");
}

// The frames asked for: a start outside the clip or an empty count is an error, a count past the end is
// cut to the end.
FrameRange Frames(const VideoInfo& vi, const RenderOptions& options) {
  using Kind = RangeError::Kind;
  // With no frames last is -1, so the kPastLast check is skipped then: a clip without frames and
  // without a start or count gives {0, 0} rather than an error.
  const int last = vi.num_frames - 1;
  const int start = options.start.value_or(0);
  if ((options.start || options.count) && vi.num_frames <= 0) throw RangeError(Kind::kNoFrames);
  if (start < 0) throw RangeError(Kind::kBeforeFirst, start);
  if (start > last && vi.num_frames > 0) throw RangeError(Kind::kPastLast, start, last);
  if (options.count && *options.count < 1) throw RangeError(Kind::kEmpty, *options.count);
  // Worked: 100 frames, start 90, count 20 gives left 10 and the range {90, 10}; with no count the
  // result is the same.
  const int left = std::max(vi.num_frames - start, 0);
  return {start, std::min(options.count.value_or(left), left)};
}

// All of the clip's audio; with a range, the audio of those frames as far as the clip has audio.
SampleRange Samples(const VideoInfo& vi, const RenderOptions& options) {
  if (!vi.HasAudio()) return {};
  if (SampleWidth(vi.sample_type) == 0 || vi.nchannels < 1)
    throw Error("the clip's audio has an unknown format: sample type " + std::to_string(vi.sample_type) + ", " +
                std::to_string(vi.nchannels) + " channels");
  // Without a start or count all the audio is taken, even from a clip with no frame rate.
  if (!options.start && !options.count) return {0, vi.num_audio_samples};
  if (vi.fps_numerator == 0) throw RangeError(RangeError::Kind::kNoFrameRate);
  const FrameRange frames = Frames(vi, options);
  // Both ends are clamped to the audio's length, so frames that lie past the audio give a count of
  // 0 rather than a read past its end.
  const int64_t first = std::min(FrameStartSample(vi, frames.start), vi.num_audio_samples);
  const int64_t end = std::min(FrameStartSample(vi, int64_t{frames.start} + frames.count), vi.num_audio_samples);
  return {first, end - first};
}

void Require(bool present, const char* what, const std::filesystem::path& out) {
  if (!present) throw Error(std::string("the clip has no ") + what + " to write to '" + out.string() + "'");
}

// What a render of one format reads from the clip, checked before the output is created.
struct Plan {
  FrameRange frames;
  SampleRange samples;
};

Plan PlanFor(Format format, const VideoInfo& vi, const std::filesystem::path& out, const RenderOptions& options) {
  switch (format) {
    case Format::kY4m:
      Require(vi.HasVideo(), "video", out);
      return {Frames(vi, options), {}};
    case Format::kWav: {
      Require(vi.HasAudio(), "audio", out);
      const SampleRange samples = Samples(vi, options);
      // The size is checked now, while no output exists yet.
      CheckWavSize(vi, samples.count);
      return {{}, samples};
    }
    case Format::kPng:
      Require(vi.HasVideo(), "video", out);
      if (options.count && *options.count != 1) throw RangeError(RangeError::Kind::kNotOneFrame, *options.count);
      // A .png holds the start frame only; the count must be absent or 1.
      return {{Frames(vi, options).start, 1}, {}};
    case Format::kMkv:
      // A .mkv needs either stream; a clip without video gets an empty frame range and carries
      // audio only.
      if (!vi.HasVideo()) Require(vi.HasAudio(), "video or audio", out);
      return {vi.HasVideo() ? Frames(vi, options) : FrameRange{}, Samples(vi, options)};
  }
  return {};
}

std::unique_ptr<Sink> NewSink(Format format, const VideoInfo& vi, const ClipProperties& properties, OutputFile& file,
                              const Plan& plan, const RenderOptions& options) {
  switch (format) {
    case Format::kY4m: return NewY4mSink(vi, properties, file);
    case Format::kWav: return NewWavSink(vi, file, plan.samples.count);
    case Format::kPng: return NewPngSink(vi, properties, file);
    case Format::kMkv: return NewMkvSink(vi, properties, file, options);
  }
  return nullptr;
}

}  // namespace

RangeError::RangeError(Kind kind, int64_t value, int64_t limit)
    : Error(RangeText(kind, value, limit)), kind(kind), value(value), limit(limit) {}

void Render(const HostClip& clip, ScriptEnvironment& env, const std::filesystem::path& out,
            const RenderOptions& options) {
  const VideoInfo& vi = clip.clip->GetVideoInfo();
  const Format format = FormatOf(out);
  // Everything that can be refused is refused before the output is created.
  const Plan plan = PlanFor(format, vi, out, options);
  // Checked after planning and before the OutputFile exists, so a script's own input is never
  // replaced; standard output is not checked.
  if (out != "-" && env.InputAt(out)) throw Error("the output is an input of the script: " + out.string());
  OutputFile file(out);
  {
    // The sink lives in this block so it is destroyed, along with whatever it holds on the file,
    // before Commit flushes, syncs and renames; an exception from the loop skips Commit.
    const std::unique_ptr<Sink> sink = NewSink(format, vi, clip.properties, file, plan, options);
    RunRenderLoop(*clip.clip.get(), env, *sink, plan.frames, plan.samples, options.progress);
  }
  file.Commit();
}

}  // namespace frameserve
