#include <gtest/gtest.h>

#include <vector>

#include "frameserver/env/clip_properties.h"
#include "frameserver/env/script_environment.h"
#include "tests/support/scripted_clip.h"

namespace {

using frameserve::Argument;
using frameserve::ClipProperties;
using frameserve::ColourMatrix;
using frameserve::ScriptEnvironment;

VideoInfo Picture() {
  VideoInfo vi;
  vi.width = 16, vi.height = 8, vi.pixel_type = kPixelTypeYV12, vi.fps_numerator = 25, vi.num_frames = 10;
  return vi;
}

// A source that describes its clip, as MediaSource does.
AVSValue DescribedSource(AVSValue, void* user_data, IScriptEnvironment*) {
  const PClip clip(new test_support::ScriptedClip(Picture()));
  ClipProperties properties;
  properties.matrix = ColourMatrix::kBt709;
  properties.rotation = 90;
  static_cast<ScriptEnvironment*>(user_data)->SetProperties(clip, properties);
  return clip;
}

// Filters as plug-ins write them, knowing nothing of the host's properties.
AVSValue PassThrough(AVSValue args, void*, IScriptEnvironment*) { return new GenericVideoFilter(args[0].AsClip()); }
AVSValue Blank(AVSValue, void*, IScriptEnvironment*) { return new test_support::ScriptedClip(Picture()); }

TEST(ClipProperties, FollowAClipThroughFiltersThatKnowNothingOfThem) {
  ScriptEnvironment env;
  env.AddFunction("Source", "", DescribedSource, &env);
  env.AddFunction("Filter", "c", PassThrough, nullptr);
  env.AddFunction("Mix", "cc", [](AVSValue args, void*, IScriptEnvironment*) -> AVSValue {
    return new GenericVideoFilter(args[1].AsClip());  // built on its second clip, still read as its first
  }, nullptr);
  env.AddFunction("Blank", "", Blank, nullptr);
  const AVSValue source = env.Invoke("Source", {});
  const std::vector<Argument> one = {{"", source}};
  const AVSValue filtered = env.Invoke("Filter", one);
  const std::vector<Argument> twice = {{"", filtered}};
  const AVSValue again = env.Invoke("Filter", twice);
  EXPECT_EQ(env.PropertiesOf(again.AsClip()).matrix, ColourMatrix::kBt709);
  EXPECT_EQ(env.PropertiesOf(again.AsClip()).rotation, 90);

  const AVSValue blank = env.Invoke("Blank", {});
  EXPECT_EQ(env.PropertiesOf(blank.AsClip()).matrix, ColourMatrix::kBt601);  // nobody described it
  const std::vector<Argument> mixed = {{"", blank}, {"", source}};
  EXPECT_EQ(env.PropertiesOf(env.Invoke("Mix", mixed).AsClip()).rotation, 0);  // the first clip decides
  const std::vector<Argument> reversed = {{"", source}, {"", blank}};
  EXPECT_EQ(env.PropertiesOf(env.Invoke("Mix", reversed).AsClip()).rotation, 90);
}

}  // namespace
