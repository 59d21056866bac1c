// frameserve sync on files made by ffmpeg with known offsets, against ffmpeg's own placement of the same
// flashes and beeps: signalstats' mean luma of each frame at its timestamp, and silencedetect's end of
// silence at each beep, in ffmpeg's timestamps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/frameserver/cli/tool_runner.h"

namespace {

using test_support::Quoted;
using test_support::RunShell;
using test_support::ToolResult;

struct Event {
  int frame;
  double picture_time, offset_ms;
};

struct Measured {
  std::vector<Event> events;
  double median_ms = NAN, drift_ms_per_minute = NAN;
};

// The value after "key": from at; NaN for null.
double NumberAfter(const std::string& json, const std::string& key, size_t& at) {
  at = json.find("\"" + key + "\": ", at);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no " << key << " in " << json;
    return NAN;
  }
  at += key.size() + 4;
  return json.compare(at, 4, "null") == 0 ? NAN : std::strtod(json.c_str() + at, nullptr);
}

Measured ParseReport(const std::string& json) {
  Measured m;
  size_t at = 0;
  while (json.find("\"frame\": ", at) != std::string::npos) {
    Event e{};
    e.frame = static_cast<int>(NumberAfter(json, "frame", at));
    e.picture_time = NumberAfter(json, "picture_time", at);
    e.offset_ms = NumberAfter(json, "offset_ms", at);
    m.events.push_back(e);
  }
  m.median_ms = NumberAfter(json, "median_offset_ms", at);
  m.drift_ms_per_minute = NumberAfter(json, "drift_ms_per_minute", at);
  return m;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The least-squares slope of offsets (ms) against times (s), per minute.
double Slope(const std::vector<double>& times, const std::vector<double>& offsets) {
  double mt = 0, mo = 0, cov = 0, var = 0;
  for (size_t i = 0; i < times.size(); ++i) mt += times[i] / times.size(), mo += offsets[i] / offsets.size();
  for (size_t i = 0; i < times.size(); ++i) cov += (times[i] - mt) * (offsets[i] - mo), var += (times[i] - mt) * (times[i] - mt);
  return cov / var * 60;
}

std::vector<double> Numbers(const std::string& csv) {
  std::vector<double> values;
  std::istringstream lines(csv);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) values.push_back(std::stod(line));
  return values;
}

// ffmpeg's events: each beep (silencedetect's end of silence, at half the beep's level) paired with the
// nearest flash (a frame whose mean luma jumps); picture times from the first frame's timestamp.
struct Truth {
  std::vector<double> picture_times, offsets_ms;
};

Truth FfmpegTruth(const std::filesystem::path& file) {
  const ToolResult frames = RunShell("ffprobe -v error -f lavfi -i " + Quoted("movie=" + file.string() + ",signalstats") +
                                     " -show_entries frame=pts_time:frame_tags=lavfi.signalstats.YAVG -of csv=p=0");
  EXPECT_EQ(frames.status, 0) << frames.err;
  std::vector<double> flashes;
  double first = NAN, previous = 1e9;
  std::istringstream lines(frames.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    const double time = std::stod(line), luma = std::stod(line.substr(line.find(',') + 1));
    if (std::isnan(first)) first = time;
    if (luma - previous > 100) flashes.push_back(time);
    previous = luma;
  }
  // asettb: the time of the very sample, not of its packet's timestamp.
  const ToolResult beeps = RunShell("ffprobe -v error -f lavfi -i " +
                                    Quoted("amovie=" + file.string() + ",asettb=1/48000,silencedetect=n=0.25:d=0.1") +
                                    " -show_entries frame_tags=lavfi.silence_end -of csv=p=0");
  EXPECT_EQ(beeps.status, 0) << beeps.err;
  Truth truth;
  for (const double beep : Numbers(beeps.out)) {
    const double flash = *std::min_element(flashes.begin(), flashes.end(), [&](double a, double b) {
      return std::abs(a - beep) < std::abs(b - beep);
    });
    truth.picture_times.push_back(flash - first);
    truth.offsets_ms.push_back((beep - flash) * 1000);
  }
  return truth;
}

struct SyncCase {
  const char* name;
  const char* rate;   // frames per second, as ffmpeg writes it
  double fps;
  double offset;      // seconds the beeps are made after the flashes
  double period;      // seconds between beeps; the flashes come once a second
  double seconds;
  const char* codecs;  // and container
};

// Named in test listings by its name, not by its bytes.
void PrintTo(const SyncCase& c, std::ostream* out) { *out << c.name; }

constexpr const char* kMp4 = "-c:v libx264 -pix_fmt yuv420p -c:a aac -f mp4";
constexpr const char* kTs = "-c:v libx264 -pix_fmt yuv420p -c:a aac -f mpegts";
constexpr const char* kMkvOpus = "-c:v libx264 -pix_fmt yuv420p -c:a libopus -f matroska";

// Three events each (flashes at 1, 2 and 3 s), seven for the drift: 5 ms later each second, 300 ms a
// minute. ffmpeg places Opus 6 ms before the flash made with it, and the source must place it there too.
const SyncCase kCases[] = {
    {"mp4_late37", "25", 25, 0.037, 1, 3.5, kMp4},
    {"mp4_early80", "25", 25, -0.08, 1, 3.5, kMp4},
    {"mp4_in_step", "25", 25, 0, 1, 3.5, kMp4},
    {"ts_late37", "25", 25, 0.037, 1, 3.5, kTs},
    {"ts_early80", "25", 25, -0.08, 1, 3.5, kTs},
    {"ts_in_step", "25", 25, 0, 1, 3.5, kTs},
    {"mkv_opus_late37", "25", 25, 0.037, 1, 3.5, kMkvOpus},
    {"mkv_opus_early80", "25", 25, -0.08, 1, 3.5, kMkvOpus},
    {"mkv_opus_in_step", "25", 25, 0, 1, 3.5, kMkvOpus},
    {"mp4_ntsc_late37", "30000/1001", 30000 / 1001.0, 0.037, 1, 3.5, kMp4},
    {"ts_ntsc_early80", "30000/1001", 30000 / 1001.0, -0.08, 1, 3.5, kTs},
    {"mkv_opus_ntsc_in_step", "30000/1001", 30000 / 1001.0, 0, 1, 3.5, kMkvOpus},
    {"mp4_drift300", "25", 25, 0, 1.005, 7.5, kMp4},
};

class SyncTool : public test_support::ToolTest, public ::testing::WithParamInterface<SyncCase> {
 protected:
  std::filesystem::path Make(const SyncCase& c) {
    char beeps[256];
    std::snprintf(beeps, sizeof beeps, "if(lt(mod(t-(%g)\\,%g)\\,0.02)\\,0.5*sin(2*PI*1000*mod(t-(%g)\\,%g))\\,0)", c.offset,
                  c.period, c.offset, c.period);
    const std::string length = std::to_string(c.seconds), rate = c.rate;
    return Made(std::string(c.name) + ".media",
                "-f lavfi -i \"color=c=black:size=160x90:rate=" + rate + ":duration=" + length +
                    ",drawbox=color=white:thickness=fill:enable='lt(mod(t\\,1)\\,1/(" + rate + "))'\" " +
                    "-f lavfi -i \"aevalsrc='" + beeps + "':s=48000:d=" + length + "\" " + c.codecs + " -bitexact");
  }

  Measured Sync(const std::string& args) {
    const ToolResult r = Tool("sync " + args + " --json");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    return ParseReport(r.out);
  }
};

TEST_P(SyncTool, MeasuresWhatFfmpegShowsAndACorrectionCancelsIt) {
  const SyncCase& c = GetParam();
  const std::filesystem::path file = Make(c);
  const Truth truth = FfmpegTruth(file);
  const Measured ours = Sync(Quoted(file.filename().string()));
  ASSERT_EQ(ours.events.size(), truth.offsets_ms.size());
  ASSERT_GE(ours.events.size(), 3u);
  for (size_t i = 0; i < ours.events.size(); ++i) {
    SCOPED_TRACE("event " + std::to_string(i));
    EXPECT_NEAR(ours.events[i].picture_time, truth.picture_times[i], 0.0006);
    EXPECT_EQ(ours.events[i].frame, std::lround(truth.picture_times[i] * c.fps));
    EXPECT_NEAR(ours.events[i].offset_ms, truth.offsets_ms[i], 2);
  }
  EXPECT_NEAR(ours.median_ms, Median(truth.offsets_ms), 2);
  // Within a tenth of ffmpeg's drift; a drift near none is a few hundredths of a millisecond over two
  // seconds, which a tenth of it cannot resolve.
  const double drift = Slope(truth.picture_times, truth.offsets_ms);
  EXPECT_NEAR(ours.drift_ms_per_minute, drift, std::max(0.1 * std::abs(drift), 2.0));

  // The fix a user makes from the measurement, checked before anything is rendered.
  char fix[64];
  std::snprintf(fix, sizeof fix, ".DelayAudio(%.6f)", -ours.median_ms / 1000);
  const Measured fixed = Sync("-e " + Quoted("MediaSource(\"" + file.filename().string() + "\")" + fix));
  EXPECT_EQ(fixed.events.size(), ours.events.size());
  EXPECT_NEAR(fixed.median_ms, 0, 2);
}

std::string CaseName(const ::testing::TestParamInfo<SyncCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Files, SyncTool, ::testing::ValuesIn(kCases), CaseName);

class SyncCommand : public test_support::ToolTest {};

TEST_F(SyncCommand, SaysWhenThereIsNothingToPair) {
  const ToolResult text = Tool("sync -e 'TestSource(width=64, height=48, frames=30)'");
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, "no events: 0 flashes and 0 beeps found; an event is a beep and the flash nearest it\n");
  const ToolResult json = Tool("sync --json -e 'TestSource(width=64, height=48, frames=30)'");
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out, "{\"events\": [], \"median_offset_ms\": null, \"worst_offset_ms\": null, \"drift_ms_per_minute\": null}\n");
}

TEST_F(SyncCommand, NeedsBothPictureAndSound) {
  test_support::ExpectOneErrorLine(Tool("sync -e 'TestSource(width=64, height=48, audio=false)'"),
                                   "the clip has no sound to measure against its picture");
  Wav();
  test_support::ExpectOneErrorLine(Tool("sync sound.wav"), "the clip has no picture to measure its sound against");
}

TEST_F(SyncCommand, ShowsProgressAsRenderDoes) {
  const std::string script = " -e 'TestSource(width=64, height=48, frames=30)'";
  const ToolResult shown = Tool("sync --progress" + script);
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.err.find("frame 30 of 30 (100%)"), std::string::npos) << shown.err;
  EXPECT_EQ(shown.err.back(), '\n');
  EXPECT_EQ(Tool("sync" + script).err, "");  // not a terminal
  EXPECT_EQ(Tool("sync --quiet" + script).err, "");
}

}  // namespace
