#include "tests/frameserver/sources/media_files.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/md5.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace test_support {
namespace {

// A white flash on black for a frame at each whole second, 3 s at a given rate; a 1 kHz beep of 20 ms at
// each whole second, 48 kHz.
#define FLASHES(rate)                                                                                         \
  "-f lavfi -i \"color=c=black:size=64x48:rate=" #rate ":duration=3,"                                        \
  "drawbox=color=white:thickness=fill:enable='lt(mod(t\\,1)\\,1/" #rate ")'\""
#define BEEPS "-f lavfi -i \"aevalsrc='if(lt(mod(t\\,1)\\,0.02)\\,0.5*sin(2*PI*1000*t)\\,0)':s=48000:d=3\""

// 6 s of two rising tones, one in each channel, at a given rate: no frame of any codec repeats another.
#define CHIRPS(rate) "-f lavfi -i \"aevalsrc='0.4*sin(2*PI*(220+330*t)*t)|0.3*sin(2*PI*(523+97*t)*t)':s=" #rate ":d=6\""
// The same in six channels, as 5.1.
#define CHIRPS_51                                                                                            \
  "-f lavfi -i \"aevalsrc='0.4*sin(2*PI*(220+330*t)*t)|0.3*sin(2*PI*(523+97*t)*t)|0.2*sin(2*PI*(300+50*t)*t)|" \
  "0.1*sin(2*PI*60*t)|0.2*sin(2*PI*(700-90*t)*t)|0.2*sin(2*PI*(810+40*t)*t)':c=5.1:s=48000:d=6\""
// 2 s of a moving picture at a given rate with a tone, 96x64.
#define CORPUS(rate)                                                              \
  "-f lavfi -i testsrc2=size=96x64:rate=" #rate ":duration=2 "                   \
  "-f lavfi -i sine=frequency=500:sample_rate=48000:duration=2"
// A 50 fps source woven into 25 fps frames of two fields, top first.
#define INTERLACE "-vf tinterlace=interleave_top,fieldorder=tff"
#define X265 "-c:v libx265 -x265-params bframes=4:keyint=15:log-level=error"

// What each file is made from: the ffmpeg arguments before the output name, and a file they read.
struct Recipe {
  const char* name;
  const char* args;
  const char* needs = nullptr;
};
constexpr Recipe kRecipes[] = {
    {"clip.y4m", "-f lavfi -i testsrc=size=170x98:rate=25:duration=2 -pix_fmt yuv420p"},
    {"clip422.y4m", "-f lavfi -i testsrc=size=64x48:rate=25:duration=1 -pix_fmt yuv422p"},
    {"tone.wav", "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 -ac 2 -c:a pcm_s16le"},
    {"tone24.wav", "-f lavfi -i sine=frequency=300:sample_rate=44100:duration=1 -c:a pcm_s24le"},
    {"tone32.wav", "-f lavfi -i sine=frequency=300:sample_rate=44100:duration=1 -c:a pcm_s32le"},
    {"tone_double.wav", "-f lavfi -i sine=frequency=300:sample_rate=44100:duration=1 -c:a pcm_f64le"},
    {"tone_u8.wav", "-f lavfi -i sine=frequency=300:sample_rate=8000:duration=1 -c:a pcm_u8"},
    // The u8 tone starting 0.2 s after the first frame.
    {"late_u8.mkv", "-f lavfi -i testsrc=size=64x48:rate=25:duration=1 -itsoffset 0.2 -i tone_u8.wav -c:v ffv1 -c:a copy",
     "tone_u8.wav"},
    {"clip.mp4", "-f lavfi -i testsrc=size=160x96:rate=25:duration=2 -f lavfi -i sine=sample_rate=48000:duration=2 "
                 "-ac 2 -c:v libx264 -g 12 -bf 2 -pix_fmt yuv420p -c:a aac"},
    // A white flash and a 1 kHz beep at each whole second, in the containers that shift streams apart.
    {"sync.ts", FLASHES(25) " " BEEPS " -c:v libx264 -bf 2 -g 12 -pix_fmt yuv420p -c:a aac -f mpegts"},
    {"sync_interlaced.ts", FLASHES(50) " " BEEPS " -vf tinterlace=interleave_top,fieldorder=tff -c:v mpeg2video "
                           "-flags +ilme+ildct -top 1 -pix_fmt yuv420p -c:a ac3 -f mpegts"},
    {"sync_edit.mp4", FLASHES(25) " " BEEPS " -c:v libx264 -bf 2 -g 12 -pix_fmt yuv420p -c:a aac"},  // edit lists
    {"sync_late.mkv", FLASHES(25) " -itsoffset 1 " BEEPS " -c:v ffv1 -c:a pcm_s16le"},  // audio from 1 s on
    // 15 fps for the first 1.5 s, then 30 fps.
    {"sync_vfr.mp4", FLASHES(30) " " BEEPS " -vf \"select='not(lt(t\\,1.5)*mod(n\\,2))'\" -fps_mode vfr "
                     "-c:v libx264 -pix_fmt yuv420p -c:a aac"},
    {"bff.ts", FLASHES(50) " -vf tinterlace=interleave_bottom,fieldorder=bff -c:v mpeg2video -flags +ilme+ildct -top 0 -pix_fmt yuv420p"},
    {"rate15.mp4", "-f lavfi -i testsrc=size=64x48:rate=15:duration=1 -c:v libx264 -pix_fmt yuv420p "
                   "-video_track_timescale 90000"},
    {"rate_ntsc.mkv", "-f lavfi -i testsrc=size=64x48:rate=30000/1001:duration=1 -c:v libx264 -pix_fmt yuv420p"},
    // Two audio tracks: the second is a different tone.
    {"two_tracks.mkv", "-f lavfi -i testsrc=size=64x48:rate=25:duration=1 -f lavfi -i sine=frequency=300:duration=1 "
                       "-f lavfi -i sine=frequency=900:duration=1 -map 0 -map 1 -map 2 -c:v ffv1 -c:a pcm_s16le"},
    {"turn_source.mp4", "-f lavfi -i testsrc=size=64x48:rate=25:duration=0.2 -c:v libx264 -pix_fmt yuv420p"},
    {"turned90.mp4", "-i turn_source.mp4 -c copy -metadata:s:v:0 rotate=90", "turn_source.mp4"},
    {"turned180.mp4", "-i turn_source.mp4 -c copy -metadata:s:v:0 rotate=180", "turn_source.mp4"},
    {"turned270.mp4", "-i turn_source.mp4 -c copy -metadata:s:v:0 rotate=270", "turn_source.mp4"},
    // RGB (0, 192, 0) as BT.709 limited range, tagged so.
    {"green709.mp4", "-f lavfi -i color=c=0x00C000:size=64x48:duration=0.2 -vf scale=out_color_matrix=bt709:out_range=tv "
                     "-colorspace bt709 -color_primaries bt709 -color_trc bt709 -c:v libx264 -pix_fmt yuv420p"},
    // The same green, untagged: HD made by BT.709, smaller by BT.601, as players read them.
    {"green_untagged720.mkv", "-f lavfi -i color=c=0x00C000:size=1280x720:duration=0.04 "
                              "-vf scale=out_color_matrix=bt709:out_range=tv -c:v ffv1 -pix_fmt yuv420p"},
    {"green_untagged.mkv", "-f lavfi -i color=c=0x00C000:size=64x48:duration=0.04 "
                           "-vf scale=out_color_matrix=bt601:out_range=tv -c:v ffv1 -pix_fmt yuv420p"},
    {"untagged720.mkv", "-f lavfi -i testsrc=size=1280x720:rate=25:duration=0.08 -c:v ffv1 -pix_fmt yuv420p"},
    {"full_range.mp4", "-f lavfi -i testsrc=size=64x48:rate=25:duration=0.2 -c:v libx264 -pix_fmt yuvj420p"},
    // Audio of each codec and container whose start and seeking differ. AAC without noise substitution,
    // whose noise no decode after a seek can repeat.
    {"audio_aac.mp4", CHIRPS(48000) " -c:a aac -aac_pns 0"},
    {"audio_aac.ts", CHIRPS(44100) " -ac 1 -c:a aac -aac_pns 0 -f mpegts"},
    {"audio_opus.mkv", CHIRPS(48000) " -c:a libopus"},
    {"audio_opus.webm", CHIRPS(48000) " -ac 1 -c:a libopus -b:a 24k"},
    {"audio_opus.ogg", CHIRPS(48000) " -c:a libopus"},
    {"audio_vorbis.ogg", CHIRPS(44100) " -c:a libvorbis"},
    {"audio_vorbis.mkv", CHIRPS(48000) " -ac 1 -c:a libvorbis"},
    {"audio_mp3.mp3", CHIRPS(44100) " -c:a libmp3lame"},
    // Beside a picture in MP4, MP3's packets go through the demuxer's own parser, which needs their bytes.
    {"audio_mp3.mp4", "-f lavfi -i testsrc=size=64x48:rate=25:duration=2 " CHIRPS(44100)
                      " -c:v libx264 -pix_fmt yuv420p -c:a libmp3lame -shortest"},
    {"audio_mp2.ts", CHIRPS(48000) " -c:a mp2 -f mpegts"},
    {"audio_ac3.mkv", CHIRPS_51 " -c:a ac3"},
    {"audio_flac.flac", CHIRPS(44100) " -c:a flac -sample_fmt s16"},
    {"audio_flac24.mkv", CHIRPS(48000) " -c:a flac -sample_fmt s32"},
    {"audio_u8.wav", CHIRPS(22050) " -c:a pcm_u8"},
    {"audio_s16.wav", CHIRPS(44100) " -c:a pcm_s16le"},
    {"audio_s24.wav", CHIRPS(48000) " -ac 1 -c:a pcm_s24le"},
    {"audio_s32.wav", CHIRPS(44100) " -c:a pcm_s32le"},
    {"audio_f32.wav", CHIRPS(48000) " -c:a pcm_f32le"},
    {"audio_f64.wav", CHIRPS(44100) " -c:a pcm_f64le"},
    // Picture and sound, for where the sound starts: Matroska's timestamps of Opus run ahead of the
    // first sample played by its pre-skip; Vorbis's first packet makes no sound; MP4 hides AAC's priming.
    {"start_opus.mkv", "-f lavfi -i testsrc=size=64x48:rate=25:duration=2 " CHIRPS(48000) " -c:v ffv1 -c:a libopus -shortest"},
    {"start_vorbis.mkv", "-f lavfi -i testsrc=size=64x48:rate=25:duration=2 " CHIRPS(44100) " -c:v ffv1 -c:a libvorbis -shortest"},
    {"start_mp3.mkv", "-f lavfi -i testsrc=size=64x48:rate=25:duration=2 " CHIRPS(44100) " -c:v ffv1 -c:a libmp3lame -shortest"},
    // FLV lists no streams in its header: they are found by reading, the sound here first.
    {"start_mp3.flv", "-f lavfi -i testsrc=size=64x48:rate=25:duration=2 " CHIRPS(44100) " -c:v flv1 -c:a libmp3lame -shortest"},
    {"start_aac.mp4", "-f lavfi -i testsrc=size=64x48:rate=25:duration=2 " CHIRPS(48000) " -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest"},
    {"start_ac3.ts", "-f lavfi -i testsrc=size=64x48:rate=25:duration=2 " CHIRPS(48000) " -c:v mpeg2video -c:a ac3 -shortest -f mpegts"},
    // Cut without decoding: edit lists start both tracks inside them, packets before marked to be dropped.
    {"start_cut.mp4", "-ss 1.3 -i start_aac.mp4 -c copy", "start_aac.mp4"},
    // Whole files that damaged copies are made from (MakeDamaged): an MP4 with its index first, as made
    // for streaming, and a transport stream.
    {"faststart.mp4", "-f lavfi -i testsrc=size=64x48:rate=25:duration=4 " CHIRPS(48000) " -c:v libx264 -pix_fmt yuv420p "
                      "-c:a aac -movflags +faststart -shortest"},
    {"intact.ts", "-f lavfi -i testsrc=size=64x48:rate=25:duration=4 " CHIRPS(48000) " -c:v libx264 -pix_fmt yuv420p "
                  "-c:a aac -shortest -f mpegts"},
    // The random-access corpus: every container and codec whose frames must be found by timestamp.
    // Tiny pictures and short clips: libaom and libx265 are slow.
    {"corpus_h264.mkv", CORPUS(25) " -c:v libx264 -bf 3 -g 12 -pix_fmt yuv420p -c:a aac"},
    {"corpus_h264.mp4", CORPUS(25) " -c:v libx264 -bf 3 -g 12 -pix_fmt yuv420p -c:a aac"},
    {"corpus_h264.ts", CORPUS(25) " -c:v libx264 -bf 3 -g 12 -pix_fmt yuv420p -c:a aac"},
    {"corpus_h264.flv", CORPUS(25) " -c:v libx264 -bf 3 -g 12 -pix_fmt yuv420p -c:a aac"},
    {"corpus_h264_open_gop.mkv", CORPUS(25) " -c:v libx264 -bf 3 -g 12 -x264-params open-gop=1 -pix_fmt yuv420p -c:a aac"},
    {"corpus_h264_mbaff.ts", CORPUS(50) " " INTERLACE " -c:v libx264 -flags +ildct+ilme -x264-params tff=1 -bf 2 -g 12 "
                             "-pix_fmt yuv420p -c:a aac"},
    {"corpus_hevc.mov", CORPUS(25) " " X265 " -tag:v hvc1 -pix_fmt yuv420p -c:a aac"},
    {"corpus_hevc.mkv", CORPUS(25) " " X265 " -pix_fmt yuv420p -c:a aac"},
    {"corpus_hevc.ts", CORPUS(25) " " X265 " -pix_fmt yuv420p -c:a aac"},
    {"corpus_mpeg2.ts", CORPUS(25) " -c:v mpeg2video -bf 2 -g 15 -pix_fmt yuv420p -c:a mp2"},
    {"corpus_mpeg2_interlaced.mpg", CORPUS(50) " " INTERLACE " -c:v mpeg2video -flags +ilme+ildct -top 1 -bf 2 -g 15 "
                                    "-pix_fmt yuv420p -c:a mp2 -f mpeg"},
    {"corpus_vp9.webm", CORPUS(25) " -c:v libvpx-vp9 -g 12 -deadline realtime -cpu-used 8 -pix_fmt yuv420p -c:a libopus"},
    {"corpus_av1.mkv", CORPUS(25) " -c:v libaom-av1 -cpu-used 8 -g 12 -pix_fmt yuv420p -c:a libopus"},
    {"corpus_av1.mp4", CORPUS(25) " -c:v libaom-av1 -cpu-used 8 -g 12 -pix_fmt yuv420p -c:a aac"},
    {"corpus_prores.mov", CORPUS(25) " -c:v prores_ks -pix_fmt yuv422p10le -c:a pcm_s16le"},
    {"corpus_dv.dv", "-f lavfi -i testsrc2=size=720x576:rate=25:duration=0.6 -pix_fmt yuv420p -c:v dvvideo -f dv"},
    {"corpus_mjpeg.avi", CORPUS(25) " -c:v mjpeg -pix_fmt yuvj420p -c:a pcm_s16le"},
    {"corpus_y4m.y4m", "-f lavfi -i testsrc2=size=96x64:rate=25:duration=2 -pix_fmt yuv420p"},
    // The faststart MP4 that cut_faststart.mp4 is cut from, and noisy.ts is corpus_h264.ts with noise (see MakeDamaged).
    {"corpus_faststart.mp4", CORPUS(25) " -c:v libx264 -g 12 -bf 2 -pix_fmt yuv420p -c:a aac -movflags +faststart"},
    // 33x17: chroma of 17x9, its last column and row of their own.
    {"odd33x17.mkv", "-f lavfi -i testsrc=size=33x17:rate=25:duration=0.4 -pix_fmt yuv420p -c:v ffv1"},
    // 12 s with a keyframe each second: most of it lies past what opening the file reads.
    {"many_keys.mp4", "-f lavfi -i testsrc2=size=64x48:rate=25:duration=12 -c:v libx264 -preset ultrafast -g 25 "
                      "-pix_fmt yuv420p"},
    // 80 pictures after a single keyframe, as a camera's long GOP.
    {"long_gop.mp4", "-f lavfi -i testsrc2=size=96x64:rate=25:duration=3.2 -c:v libx264 -g 250 -bf 3 -pix_fmt yuv420p"},
    {"one_frame_ntsc.mp4", "-f lavfi -i testsrc2=size=64x48:rate=30000/1001 -frames:v 1 -c:v libx264 -pix_fmt yuv420p"},
    // H.264 top field first in Matroska, which says \"top coded first, bottom shown first\".
    {"tff.mkv", CORPUS(50) " " INTERLACE " -c:v libx264 -flags +ildct+ilme -x264-params tff=1 -pix_fmt yuv420p -an"},
};

// Removes the directory once every test of the binary has run.
class MediaEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    if (!directory.empty()) std::filesystem::remove_all(directory);
  }
  std::filesystem::path directory;
};

MediaEnvironment* const environment =
    static_cast<MediaEnvironment*>(::testing::AddGlobalTestEnvironment(new MediaEnvironment));

void MakeWith(const std::filesystem::path& dir, const std::string& name, const std::string& ffmpeg_args) {
  const std::string command = "cd '" + dir.string() + "' && ffmpeg -nostdin -hide_banner -loglevel error -y " +
                              ffmpeg_args + " -bitexact " + name;
  ASSERT_EQ(std::system(command.c_str()), 0) << "could not make " << name << ": " << command;
}

void Write(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Damaged copies of whole files, as downloads, recordings and broadcasts end up; false for another name.
bool MakeDamaged(const std::filesystem::path& dir, const std::string& name) {
  if (name == "truncated.mp4") {  // cut short before its index, which ffmpeg writes at the end
    std::vector<uint8_t> mp4 = ReadFile(MediaPath("clip.mp4"));
    mp4.resize(mp4.size() / 2);
    Write(dir / name, mp4);
  } else if (name == "cut_faststart.mp4") {  // its index at the front, 40% of its samples gone
    std::vector<uint8_t> mp4 = ReadFile(MediaPath("corpus_faststart.mp4"));
    mp4.resize(mp4.size() * 6 / 10);
    Write(dir / name, mp4);
  } else if (name == "noisy.ts") {  // 4 KiB of noise in the middle, the same on every run
    std::vector<uint8_t> ts = ReadFile(MediaPath("corpus_h264.ts"));
    uint32_t noise = 12345;
    for (size_t i = ts.size() / 2; i < ts.size() / 2 + 4096 && i < ts.size(); ++i)
      ts[i] = static_cast<uint8_t>((noise = noise * 1103515245 + 12345) >> 16);
    Write(dir / name, ts);
  } else if (name == "truncated_faststart.mp4") {  // a download stopped part way: its index says more than it holds
    std::vector<uint8_t> mp4 = ReadFile(MediaPath("faststart.mp4"));
    mp4.resize(mp4.size() * 6 / 10);
    Write(dir / name, mp4);
  } else if (name == "damaged.ts") {  // reception lost for a while: the middle fifth's payloads scrambled
    std::vector<uint8_t> ts = ReadFile(MediaPath("intact.ts"));
    for (size_t packet = ts.size() * 2 / 5 / 188 * 188; packet + 188 <= ts.size() * 3 / 5; packet += 188)
      for (size_t i = packet + 8; i < packet + 188; i += 7) ts[i] ^= 0x5A;
    Write(dir / name, ts);
  } else if (name == "cut.wav") {  // a recording stopped in the middle of a sample, its header unfinished
    std::vector<uint8_t> wav = ReadFile(MediaPath("tone.wav"));
    wav.resize(wav.size() - 3);
    Write(dir / name, wav);
  } else if (name == "bad_packets.mp4") {  // two AAC packets of the middle overwritten, the file intact
    const std::string mp4 = MediaPath("faststart.mp4");
    std::vector<uint8_t> bytes = ReadFile(mp4);
    // One line "size,pos" a packet; a packet with side data ends its line with a comma and an empty line.
    std::istringstream packets(CommandOutput("ffprobe -v error -select_streams a:0 -show_entries packet=pos,size -of csv=p=0 " + mp4));
    int number = 0;
    for (std::string line; std::getline(packets, line);) {
      size_t size = 0, pos = 0;
      if (std::sscanf(line.c_str(), "%zu,%zu", &size, &pos) != 2) continue;
      if (number == kBadPackets[0] || number == kBadPackets[1]) std::fill_n(bytes.begin() + static_cast<long>(pos) + 2, size - 2, 0xFF);
      ++number;
    }
    Write(dir / name, bytes);
  } else {
    return false;
  }
  return true;
}

void Make(const std::filesystem::path& dir, const std::string& name) {
  if (name == "notes.txt") {
    std::ofstream(dir / name) << "no media here\n";
    return;
  }
  if (MakeDamaged(dir, name)) return;
  const auto recipe = std::find_if(std::begin(kRecipes), std::end(kRecipes), [&](const Recipe& r) { return name == r.name; });
  ASSERT_NE(recipe, std::end(kRecipes)) << "no recipe for " << name;
  if (recipe->needs) MediaPath(recipe->needs);
  MakeWith(dir, name, recipe->args);
}

}  // namespace

namespace {

const std::filesystem::path& Directory() {
  if (environment->directory.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "mediasource-XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "no temporary directory: " << std::strerror(errno);
    environment->directory = pattern;
  }
  return environment->directory;
}

}  // namespace

// Files are made when first asked for: CTest runs each test in a process of its own.
std::string MediaPath(const std::string& name) {
  const std::filesystem::path path = Directory() / name;
  if (!std::filesystem::exists(path)) Make(Directory(), name);
  return path.string();
}

std::string MediaPath(const std::string& name, const std::string& ffmpeg_args) {
  const std::filesystem::path path = Directory() / name;
  if (!std::filesystem::exists(path)) MakeWith(Directory(), name, ffmpeg_args);
  return path.string();
}

std::string MissingMediaPath() { return (Directory() / "missing.mp4").string(); }

std::string CommandOutput(const std::string& command) {
  std::string output;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
    if (pclose(pipe) != 0) ADD_FAILURE() << "failed: " << command;
  } else {
    ADD_FAILURE() << "cannot run: " << command;
  }
  return output;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> WavSamples(const std::filesystem::path& path) {
  const std::vector<uint8_t> file = ReadFile(path);
  const auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, file.data() + at, 4);
    return v;
  };
  for (size_t at = 12; at + 8 <= file.size(); at += 8 + ((u32(at + 4) + 1) & ~1u)) {
    if (std::memcmp(file.data() + at, "data", 4) == 0) {
      const size_t size = std::min<size_t>(u32(at + 4), file.size() - at - 8);
      return std::vector<uint8_t>(file.begin() + static_cast<long>(at + 8), file.begin() + static_cast<long>(at + 8 + size));
    }
  }
  ADD_FAILURE() << "no data chunk in " << path;
  return {};
}

std::string Md5(const std::vector<uint8_t>& bytes) {
  uint8_t sum[16];
  av_md5_sum(sum, bytes.data(), static_cast<int>(bytes.size()));
  char hex[33];
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", sum[i]);
  return hex;
}

std::vector<uint8_t> Y4mFrame(const std::filesystem::path& path, int n, size_t frame_bytes) {
  const std::vector<uint8_t> file = ReadFile(path);
  const std::string header = "FRAME\n";
  size_t at = static_cast<size_t>(std::find(file.begin(), file.end(), '\n') - file.begin()) + 1;
  at += static_cast<size_t>(n) * (header.size() + frame_bytes) + header.size();
  if (at + frame_bytes > file.size()) {
    ADD_FAILURE() << "no frame " << n << " in " << path;
    return {};
  }
  return std::vector<uint8_t>(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + frame_bytes));
}

}  // namespace test_support
