/*
 * Checks that the plug-in loader opens a shared library, calls its entry to register functions in
 * a script environment, and reports each failure with the path and a reason. It also checks the
 * order of plug-in directories. The libraries come from the SOUNDTRACE_PLUGIN_PATH and
 * NO_ENTRY_LIBRARY_PATH macros.
 */
#include "frameserver/loader/plugin_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "frameserver/env/errors.h"
#include "frameserver/env/script_environment.h"

namespace {

namespace fs = std::filesystem;
using frameserve::PluginLoader;
using frameserve::ScriptEnvironment;

// Loads path into a fresh environment and returns the thrown Error's message, or an empty string
// when the load succeeds.
std::string LoadError(const fs::path& path) {
  ScriptEnvironment env;
  PluginLoader loader;
  try {
    loader.Load(path, env);
  } catch (const frameserve::Error& error) {
    return error.what();
  }
  return "";
}

TEST(PluginLoader, RegistersThePluginsFunctions) {
  ScriptEnvironment env;
  PluginLoader loader;
  loader.Load(SOUNDTRACE_PLUGIN_PATH, env);
  loader.Load(SOUNDTRACE_PLUGIN_PATH, env);  // a second load is harmless
  // Found by its lowercase name, the function keeps the name it was registered with.
  const frameserve::Function* function = env.Functions().Find("soundtrace");
  ASSERT_NE(function, nullptr);
  EXPECT_EQ(function->name, "SoundTrace");
  EXPECT_EQ(function->params.size(), 6u);
}

TEST(PluginLoader, ClearErrors) {
  const fs::path dir = fs::temp_directory_path() / ("loader_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::create_directories(dir);
  std::ofstream(dir / "text.so") << "not a library";
  EXPECT_EQ(LoadError(dir / "missing.so"), "cannot load plug-in '" + (dir / "missing.so").string() +
                                               "': No such file or directory");
  // For a file that is not a library, only the prefix with the path is fixed, because the reason
  // comes from the system; the message must not claim a missing entry.
  EXPECT_EQ(LoadError(dir / "text.so").rfind("cannot load plug-in '" + (dir / "text.so").string() + "': ", 0), 0u);
  EXPECT_EQ(LoadError(dir / "text.so").find("no entry"), std::string::npos);
  EXPECT_EQ(LoadError(NO_ENTRY_LIBRARY_PATH),
            std::string("cannot load plug-in '") + NO_ENTRY_LIBRARY_PATH + "': no entry AvisynthPluginInit2");
  fs::remove_all(dir);
}

TEST(PluginDirectories, ExecutableSiblingFirstThenSearchPath) {
  // The plugins directory beside the executable's comes first, then each entry of the
  // colon-separated list. The empty entry between the colons is skipped, and a null list adds
  // nothing.
  const auto dirs = frameserve::PluginDirectories("/opt/fs/bin", "/a::/b");
  ASSERT_EQ(dirs.size(), 3u);
  EXPECT_EQ(dirs[0], fs::path("/opt/fs/bin/../plugins"));
  EXPECT_EQ(dirs[1], fs::path("/a"));
  EXPECT_EQ(dirs[2], fs::path("/b"));
  EXPECT_EQ(frameserve::PluginDirectories("/x", nullptr).size(), 1u);
}

}  // namespace
