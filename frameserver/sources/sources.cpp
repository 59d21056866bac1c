/*
 * Registers the script functions MediaSource, TestSource and AudioDub, each with its argument
 * signature and the pointer its creator receives.
 */
#include "frameserver/sources/sources.h"

#include "frameserver/formats/pixel_formats.h"
#include "frameserver/sources/source_functions.h"

namespace frameserve {

int PixelTypeByName(const char* name) {
  const PixelFormat* format = PixelFormatNamed(name);
  return format ? format->layout.code : kPixelTypeNone;
}

void RegisterSources(ScriptEnvironment& env) {
  // Static, so the pointer passed on to env stays valid while the functions are registered.
  static const MediaSettings kDefaults;
  RegisterSources(env, kDefaults);
}

void RegisterSources(ScriptEnvironment& env, const MediaSettings& settings) {
  env.AddFunction("MediaSource",
                  "s[pixel_type]s[video_track]i[audio_track]i[fps_numerator]i[fps_denominator]i",
                  CreateMediaSource, const_cast<MediaSettings*>(&settings));
  env.AddFunction("TestSource",
                  "[width]i[height]i[pixel_type]s[fps_numerator]i[fps_denominator]i[frames]i"
                  "[audio_rate]i[channels]i[sample_type]s[audio]b",
                  CreateTestSource, nullptr);
  // AudioDub's creator receives env itself as its user data.
  env.AddFunction("AudioDub", "cc", CreateAudioDub, &env);
}

}  // namespace frameserve
