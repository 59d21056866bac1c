#include <gtest/gtest.h>

#include <vector>

#include "frameserver/env/clip_properties.h"
#include "frameserver/env/script_environment.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/scripted_clip.h"

namespace {

using frameserve::Argument;
using frameserve::ColourMatrix;
using frameserve::ScriptEnvironment;
using frameserve::ScriptValue;

VideoInfo Picture() {
  VideoInfo vi;
  vi.width = 16, vi.height = 8, vi.pixel_type = kPixelTypeYV12, vi.fps_numerator = 25, vi.num_frames = 10;
  return vi;
}

// A source that describes its clip, as MediaSource does.
AVSValue DescribedSource(AVSValue, void* user_data, IScriptEnvironment*) {
  const PClip clip(new test_support::ScriptedClip(Picture()));
  frameserve::ClipProperties properties;
  properties.matrix = ColourMatrix::kBt709;
  properties.rotation = 90;
  static_cast<ScriptEnvironment*>(user_data)->SetResultProperties(clip, properties);
  return clip;
}

// Filters as plug-ins write them, knowing nothing of the host's properties.
AVSValue PassThrough(AVSValue args, void*, IScriptEnvironment*) { return new GenericVideoFilter(args[0].AsClip()); }
AVSValue Blank(AVSValue, void*, IScriptEnvironment*) { return new test_support::ScriptedClip(Picture()); }

class ClipProperties : public ::testing::Test {
 protected:
  ClipProperties() {
    env.AddFunction("Source", "", DescribedSource, &env);
    env.AddFunction("Filter", "c", PassThrough, nullptr);
    env.AddFunction("Mix", "cc", [](AVSValue args, void*, IScriptEnvironment*) -> AVSValue {
      return new GenericVideoFilter(args[1].AsClip());  // built on its second clip, still read as its first
    }, nullptr);
    env.AddFunction("Blank", "", Blank, nullptr);
  }

  ScriptValue Call(const char* name, std::vector<Argument> args = {}) { return env.Invoke(name, args); }

  ScriptEnvironment env;
};

TEST_F(ClipProperties, FollowAClipThroughFiltersThatKnowNothingOfThem) {
  const ScriptValue source = Call("Source");
  const ScriptValue again = Call("Filter", {{"", Call("Filter", {{"", source}})}});
  EXPECT_EQ(again.properties.matrix, ColourMatrix::kBt709);
  EXPECT_EQ(again.properties.rotation, 90);

  const ScriptValue blank = Call("Blank");
  EXPECT_EQ(blank.properties.matrix, ColourMatrix::kBt601);  // nobody described it
  EXPECT_EQ(Call("Mix", {{"", blank}, {"", source}}).properties.rotation, 0);  // the first clip decides
  EXPECT_EQ(Call("Mix", {{"", source}, {"", blank}}).properties.rotation, 90);
}

// Nothing beside the values keeps a clip: once the script's values let go of a chain, every clip of
// it is gone, and with it whatever it held (decoders, files, frames).
TEST_F(ClipProperties, LiveExactlyAsLongAsAValueHoldsTheirClip) {
  static int alive = 0;
  struct Counted : test_support::ScriptedClip {
    Counted() : ScriptedClip(Picture()) { ++alive; }
    ~Counted() override { --alive; }
  };
  env.AddFunction("Counted", "", [](AVSValue, void* user_data, IScriptEnvironment*) -> AVSValue {
    const PClip clip(new Counted);
    static_cast<ScriptEnvironment*>(user_data)->SetResultProperties(clip, {});
    return clip;
  }, &env);
  {
    const ScriptValue first = Call("Filter", {{"", Call("Filter", {{"", Call("Counted")}})}});
    ScriptValue second = Call("Counted");
    EXPECT_EQ(alive, 2);
    second = ScriptValue();
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
}

// Each link of a chain is a frame on the stack when a frame is read through it: a chain too deep for
// the stack is refused as it is made.
TEST_F(ClipProperties, ChainsDeeperThanTheLimitAreRefused) {
  ScriptValue chain = Call("Source");
  EXPECT_EQ(chain.depth, 1);
  for (int depth = 2; depth <= frameserve::kMaxChainDepth; ++depth) chain = Call("Filter", {{"", chain}});
  EXPECT_EQ(chain.depth, frameserve::kMaxChainDepth);
  EXPECT_EQ(chain.properties.rotation, 90);
  const std::string expected = "Mix: the chain of filters would be more than " +
                            std::to_string(frameserve::kMaxChainDepth) + " clips deep";
  EXPECT_SCRIPT_ERROR(Call("Mix", {{"", Call("Blank")}, {"", chain}}), expected.c_str());
  EXPECT_EQ(Call("Mix", {{"", Call("Blank")}, {"", Call("Blank")}}).depth, 2);
}

// The window SoundTrace draws, as the plug-in clamps its `frames`, goes with its clip through the
// filters after it.
class SoundWindow : public test_support::PluginTest {};

TEST_F(SoundWindow, IsRecordedFromSoundTraceAndInherited) {
  const PClip source(new test_support::ScriptedClip(test_support::WithAudio(Picture(), 48000)));
  struct Case {
    std::vector<Argument> args;
    int window;
  };
  const std::vector<Case> cases = {
      {{{"", source}}, 2}, {{{"", source}, {"frames", 5}}, 5}, {{{"", source}, {"frames", -3}}, 0},
      {{{"", source}, {"FRAMES", 99}}, 10}, {{{"", source}, {"frames", 0}}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    const ScriptValue traced = env.Invoke("SoundTrace", c.args);
    EXPECT_EQ(traced.properties.sound_window, c.window);
    const std::vector<Argument> cached = {{"", traced}};
    EXPECT_EQ(env.Invoke("CacheAudio", cached).properties.sound_window, c.window);
  }
  const std::vector<Argument> plain = {{"", source}};
  EXPECT_FALSE(env.Invoke("CacheAudio", plain).properties.sound_window);
}

}  // namespace
