// Reloading a preview lets go of everything the previous script made: its clips, their decoders, open
// files and frames. Checked in this process, on a 1080p file made with the ffmpeg command, over the
// reloads a person makes while mending a script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "frameserver/env/errors.h"
#include "frameserver/preview/session.h"
#include "frameserver/script/interpreter.h"
#include "frameserver/sources/sources.h"

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryIsMeasurable = false;  // AddressSanitizer keeps freed memory in quarantine
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMemoryIsMeasurable = false;
#else
constexpr bool kMemoryIsMeasurable = true;
#endif
#else
constexpr bool kMemoryIsMeasurable = true;
#endif

constexpr int kReloads = 20;
constexpr long kAllowedGrowthBytes = 40L << 20;

long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

int OpenDescriptors() {
  return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

class PreviewReload : public ::testing::Test {
 protected:
  PreviewReload() : dir_(fs::temp_directory_path() / ("preview-reload-" + std::to_string(getpid()))) {
    fs::create_directories(dir_);
    media_ = dir_ / "film.mp4";
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=2 -f lavfi "
        "-i sine=frequency=440:duration=2 -c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p -c:a aac '" +
        media_.string() + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg could not make " + media_.string());
    frameserve::RegisterSources(env_);
  }
  ~PreviewReload() override { fs::remove_all(dir_); }

  frameserve::PreviewScript Script() {
    const std::string text = "MediaSource(\"" + media_.string() + "\")";
    return {&env_,
            [this, text] {
              const frameserve::ScriptValue value = frameserve::RunScript(env_, text);
              return value.ToHostClip();
            },
            [](const VideoInfo&, const frameserve::ClipProperties&) { return std::string(); },
            [](const VideoInfo&, const frameserve::ClipProperties&) { return std::string("{}"); },
            ""};
  }

  // What a page asks after a reload: a picture in the middle and the sound around it.
  static void Look(frameserve::PreviewSession& session) {
    const frameserve::Picture picture = session.Frame(25, frameserve::Precision::kQuick);
    ASSERT_FALSE(picture.refusal) << picture.refusal->Body();
    ASSERT_EQ(session.Sound(20, 10).status, 200);
  }

  fs::path dir_;
  fs::path media_;
  frameserve::ScriptEnvironment env_;
};

TEST_F(PreviewReload, HoldsMemoryAndDescriptorsFlat) {
  frameserve::PreviewSession session(Script());
  Look(session);
  session.Reload();  // the first reload fills the pools and caches that every later one reuses
  Look(session);
  const long resident = ResidentBytes();
  const int descriptors = OpenDescriptors();
  for (int i = 0; i < kReloads; ++i) {
    ASSERT_NE(session.Reload().Body().find("\"error\": null"), std::string::npos);
    Look(session);
  }
  EXPECT_EQ(OpenDescriptors(), descriptors);
  if (kMemoryIsMeasurable) {
    EXPECT_LT(ResidentBytes() - resident, kAllowedGrowthBytes) << "grew over " << kReloads << " reloads";
  }
}

}  // namespace
