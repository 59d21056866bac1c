// The cache of media indexes: a second open reads it; a cache file that is stale, cut short, damaged or
// another file's is rebuilt, never trusted; a cache that cannot be written only costs the time; and it
// can be turned off.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/frameserver/cli/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using test_support::Quoted;
using test_support::ReadBytes;
using test_support::ToolResult;

class IndexCache : public test_support::ToolTest {
 protected:
  fs::path CacheDir() const { return CacheHome() / "frameserve"; }

  std::vector<fs::path> CacheFiles() const {
    std::vector<fs::path> files;
    if (fs::is_directory(CacheDir()))
      for (const auto& entry : fs::directory_iterator(CacheDir())) files.push_back(entry.path());
    return files;
  }

  // The frame count the tool reports for a media file; the run must succeed without a word on stderr.
  std::string Frames(const std::string& name, const std::string& extra = "") const {
    const ToolResult r = Tool("info --json -e " + Quoted("MediaSource(\"" + name + "\")") + extra);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const size_t at = r.out.find("\"num_frames\": ");
    return at == std::string::npos ? r.out : r.out.substr(at + 14, r.out.find(',', at) - at - 14);
  }

  static ino_t Inode(const fs::path& file) {
    struct stat st = {};
    stat(file.c_str(), &st);
    return st.st_ino;
  }

  // The 2 s clip.mp4 and the 1 s picture.y4m, each opened once, their indexes cached.
  void CacheBoth() {
    Mp4();
    Y4m();
    ASSERT_EQ(Frames("clip.mp4"), "50");
    ASSERT_EQ(Frames("picture.y4m"), "25");
    ASSERT_EQ(CacheFiles().size(), 2u);
  }
  fs::path CacheOf(const std::string& name) const {
    for (const fs::path& file : CacheFiles())
      if (ReadBytes(file).find("/" + name + "\n") != std::string::npos) return file;
    return {};
  }
};

TEST_F(IndexCache, SecondOpenReadsTheCacheAndWritesNothingBesideTheMedia) {
  CacheBoth();
  const fs::path cached = CacheOf("clip.mp4");
  const std::string bytes = ReadBytes(cached);
  const ino_t inode = Inode(cached);
  EXPECT_EQ(Frames("clip.mp4"), "50");
  EXPECT_EQ(Inode(cached), inode) << "a good cache file was written again, so it was not read";
  EXPECT_EQ(ReadBytes(cached), bytes);
  // render reads it too
  const ToolResult r = Tool("render -e 'MediaSource(\"clip.mp4\")' -o frame.png --start 25 --quiet");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Inode(cached), inode);
  std::vector<std::string> beside;
  for (const auto& entry : fs::directory_iterator(dir)) beside.push_back(entry.path().filename().string());
  std::sort(beside.begin(), beside.end());
  EXPECT_EQ(beside, (std::vector<std::string>{"clip.mp4", "frame.png", "picture.y4m"}));
}

TEST_F(IndexCache, StaleOrBrokenCacheFilesAreRebuiltNotTrusted) {
  CacheBoth();
  const fs::path clip_cache = CacheOf("clip.mp4");
  const std::string good = ReadBytes(clip_cache);
  const std::string other = ReadBytes(CacheOf("picture.y4m"));
  struct Case {
    const char* name;
    std::string bytes;  // put in place of clip.mp4's cache file
  };
  std::string flipped = good;
  flipped[flipped.size() - 10] ^= 0x40;
  const Case cases[] = {
      {"cut short", good.substr(0, good.size() / 2)},
      {"cut inside its key", good.substr(0, 20)},
      {"a byte of the index changed", flipped},
      {"not ours", std::string(good.size(), 'x')},
      {"empty", ""},
      {"another file's", other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(clip_cache, std::ios::binary | std::ios::trunc) << c.bytes;
    EXPECT_EQ(Frames("clip.mp4"), "50");
    EXPECT_EQ(ReadBytes(clip_cache), good) << "the cache file was not rebuilt";
  }

  // The media changes under the same name: its length and time change, the old index is not used.
  const fs::path longer = Made("longer.mp4", "-f lavfi -i testsrc2=size=64x48:rate=25:duration=3 -c:v libx264");
  fs::rename(longer, dir / "clip.mp4");
  EXPECT_EQ(Frames("clip.mp4"), "75");
  EXPECT_NE(ReadBytes(clip_cache), good);
  EXPECT_EQ(Frames("clip.mp4"), "75");
}

TEST_F(IndexCache, UnwritableCacheOnlyCostsTime) {
  Mp4();
  std::ofstream(CacheHome()) << "a file where the cache directory would go";
  EXPECT_EQ(Frames("clip.mp4"), "50");
  EXPECT_EQ(Frames("clip.mp4"), "50");
  EXPECT_TRUE(fs::is_regular_file(CacheHome()));
}

TEST_F(IndexCache, TurnedOffByOptionOrEnvironment) {
  Mp4();
  EXPECT_EQ(Frames("clip.mp4", " --no-index-cache"), "50");
  const ToolResult r = Tool("render -e 'MediaSource(\"clip.mp4\")' -o frame.png --no-index-cache --quiet");
  EXPECT_EQ(r.status, 0) << r.err;
  const ToolResult by_environment =
      test_support::RunShell("cd " + Quoted(dir.string()) + " && FRAMESERVE_NO_INDEX_CACHE=1 XDG_CACHE_HOME=" +
                             Quoted(CacheHome().string()) + " " + Quoted(FRAMESERVE_TOOL) +
                             " info -e 'MediaSource(\"clip.mp4\")'");
  EXPECT_EQ(by_environment.status, 0) << by_environment.err;
  EXPECT_FALSE(fs::exists(CacheHome()));
  EXPECT_EQ(Frames("clip.mp4"), "50");  // and on again without them
  EXPECT_EQ(CacheFiles().size(), 1u);
}

// Whatever another user or a crash left at the cache's names is never followed, read whole or waited on:
// links at the cache file's name and at its temporary name leave what they point to untouched, and a
// directory, a FIFO or a link to an endless device at the name only cost an index made anew.
TEST_F(IndexCache, WhatSitsAtTheCacheNamesIsNeverFollowedNorTrusted) {
  Mp4();
  ASSERT_EQ(Frames("clip.mp4"), "50");
  const fs::path cached = CacheOf("clip.mp4"), temporary = cached.string() + ".tmp";
  ASSERT_FALSE(cached.empty());
  const fs::path victim = dir / "victim.txt";
  const std::string precious = "not the cache's to touch\n";
  std::ofstream(victim) << precious;
  struct Case {
    const char* name;
    std::function<void()> plant;
  };
  const Case cases[] = {
      {"a link at the cache file's name", [&] { fs::create_symlink(victim, cached); }},
      {"a link at the temporary name", [&] { fs::create_symlink(victim, temporary); }},
      {"links at both", [&] { fs::create_symlink(victim, cached), fs::create_symlink(victim, temporary); }},
      {"a directory", [&] { fs::create_directory(cached); }},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(cached.c_str(), 0600), 0); }},
      {"a link to an endless device", [&] { fs::create_symlink("/dev/zero", cached); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(cached);
    fs::remove(temporary);
    c.plant();
    EXPECT_EQ(Frames("clip.mp4"), "50");
    EXPECT_EQ(ReadBytes(victim), precious);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(cached))) << "not replaced by an index";
    EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
    EXPECT_EQ(Frames("clip.mp4"), "50");  // and read back
  }
  // What cannot be replaced is left alone, and the file is indexed each time.
  fs::remove(cached);
  fs::create_directories(cached / "inside");
  EXPECT_EQ(Frames("clip.mp4"), "50");
  EXPECT_TRUE(fs::is_directory(cached / "inside"));
}

// A file rewritten in place, its size and modification time put back, is a new file to the cache: the
// key holds its change time and inode too.
TEST_F(IndexCache, AFileRewrittenWithItsTimePutBackIsIndexedAgain) {
  const fs::path clip = Mp4();
  ASSERT_EQ(Frames("clip.mp4"), "50");
  const fs::path cached = CacheOf("clip.mp4");
  const ino_t before = Inode(cached);
  const std::string bytes = ReadBytes(clip);
  struct stat st = {};
  ASSERT_EQ(stat(clip.c_str(), &st), 0);
  usleep(20000);  // a change time the clock can tell apart
  std::ofstream(clip, std::ios::binary | std::ios::trunc) << bytes;
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, clip.c_str(), times, 0), 0);
  EXPECT_EQ(Frames("clip.mp4"), "50");
  EXPECT_NE(Inode(cached), before) << "the old index was trusted";
}

}  // namespace
