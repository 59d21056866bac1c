// Tests of the frameserver's own filters, on scripted clips and on files read by MediaSource that
// ffmpeg's filters process too.
#pragma once

#include <string>
#include <vector>

#include "frameserver/filters/filters.h"
#include "tests/frameserver/sources/media_files.h"
#include "tests/frameserver/sources/sources_fixture.h"

namespace test_support {

class FiltersTest : public SourcesTest {
 protected:
  FiltersTest() { frameserve::RegisterFilters(env); }

  PClip Open(const std::string& path) { return CallClip("MediaSource", {{"", path.c_str()}}); }

  // Standard output of ffmpeg reading path, the rest of its command line given.
  static std::vector<uint8_t> Ffmpeg(const std::string& path, const std::string& args) {
    const std::string out = CommandOutput("ffmpeg -nostdin -v error -i " + path + " " + args + " -");
    return std::vector<uint8_t>(out.begin(), out.end());
  }
};

}  // namespace test_support
