#include "frameserver/env/script_environment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Saved texts live as long as the environment, whoever keeps them; a script run again (a preview
// reload) saves its texts again, and they must not pile up.
TEST(ScriptEnvironmentStrings, ATextSavedAgainIsTheOneKeptBefore) {
  frameserve::ScriptEnvironment env;
  std::string text = "holiday.mp4";
  const char* first = env.SaveString(text.c_str());
  text[0] = 'H';  // the caller's buffer is its own
  EXPECT_STREQ(first, "holiday.mp4");

  std::vector<const char*> others;
  for (int i = 0; i < 1000; ++i) others.push_back(env.SaveString(("text " + std::to_string(i)).c_str()));
  for (int reload = 0; reload < 1000; ++reload) EXPECT_EQ(env.SaveString("holiday.mp4"), first);
  EXPECT_STREQ(first, "holiday.mp4") << "saving more moves nothing saved";
  for (int i = 0; i < 1000; ++i) EXPECT_STREQ(others[i], ("text " + std::to_string(i)).c_str());
  EXPECT_STREQ(env.SaveString(""), "");
  EXPECT_NE(env.SaveString("Holiday.mp4"), first);
}

}  // namespace
