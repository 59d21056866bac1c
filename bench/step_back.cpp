// What a viewer stepping back through a long group of pictures waits for: MediaSource asked for frames
// 0 to N in turn, then N-1, N-2, ... one at a time, as the preview's arrows ask. The first step back
// decodes from the keyframe before it; the ones after it should be served from the pictures kept on
// the way. Beside it, the cost of a frame stepped through on the way there.
//
//   step_back FILE [N] [STEPS]        (default N 200, STEPS 20; prints milliseconds)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "frameserver/env/script_environment.h"
#include "frameserver/sources/sources.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: step_back FILE [N] [STEPS]\n");
    return 2;
  }
  const int from = argc > 2 ? std::atoi(argv[2]) : 200, steps = argc > 3 ? std::atoi(argv[3]) : 20;
  av_log_set_level(AV_LOG_QUIET);
  frameserve::ScriptEnvironment env;
  frameserve::RegisterSources(env);
  const std::vector<frameserve::Argument> args = {{"", AVSValue(argv[1])}};
  // The viewer steps on from the start to frame N, then back: frames stepped through on the way are
  // the ones asked for, not kept, so the first step back decodes from the keyframe.
  const PClip clip = env.Invoke("MediaSource", args).AsClip();
  std::vector<double> straight;
  for (int n = 0; n <= from; ++n) {
    const auto start = Clock::now();
    clip->GetFrame(n, &env);
    straight.push_back(Milliseconds(Clock::now() - start));
  }
  std::vector<double> back;
  for (int n = from - 1; n >= from - steps; --n) {
    const auto start = Clock::now();
    clip->GetFrame(n, &env);
    back.push_back(Milliseconds(Clock::now() - start));
  }
  std::printf("straight through, median per frame: %.2f ms\n", Median(straight));
  std::printf("first step back from frame %d:        %.1f ms\n", from, back.front());
  back.erase(back.begin());
  std::printf("the %zu steps back after it: median %.3f ms, max %.3f ms\n", back.size(), Median(back),
              *std::max_element(back.begin(), back.end()));
  return 0;
}
