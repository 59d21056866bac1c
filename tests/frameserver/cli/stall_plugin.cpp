// A plug-in for tests that must catch the tool in the middle of a render: Stall(clip, after) passes the
// first `after` frame requests and the first `after` audio requests through, then never returns from
// the next one, so the render stays in progress until the test ends it. NeverOpens() never returns
// at all: a script that calls it never finishes opening, as one reading a FIFO nobody writes.
#include <unistd.h>

#include "host/plugin_export.h"
#include "host/plugin_interface.h"

namespace {

class Stall : public GenericVideoFilter {
 public:
  Stall(PClip child, int after) : GenericVideoFilter(std::move(child)), frames_left_(after), audio_left_(after) {}

  PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
    if (frames_left_-- <= 0) Forever();
    return child->GetFrame(n, env);
  }
  void GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) override {
    if (audio_left_-- <= 0) Forever();
    child->GetAudio(buf, start, count, env);
  }

 private:
  [[noreturn]] static void Forever() {
    for (;;) pause();
  }
  int frames_left_;
  int audio_left_;
};

AVSValue PLUGIN_CC CreateStall(AVSValue args, void*, IScriptEnvironment*) {
  return new Stall(args[0].AsClip(), args[1].AsInt(0));
}

AVSValue PLUGIN_CC CreateNeverOpens(AVSValue, void*, IScriptEnvironment*) {
  for (;;) pause();
}

}  // namespace

PLUGIN_EXPORT const char* PLUGIN_CC AvisynthPluginInit2(IScriptEnvironment* env) {
  env->AddFunction("Stall", "c[after]i", CreateStall, nullptr);
  env->AddFunction("NeverOpens", "", CreateNeverOpens, nullptr);
  return nullptr;
}
