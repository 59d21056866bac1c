#include "frameserver/writers/output_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/frameserver/writers/render_fixture.h"

namespace writers_test {
namespace {

using OutputFileTest = RenderTest;

// Small blocks are gathered and large ones written where they lie; whatever the mix, the file holds
// every byte in the order written. The sizes straddle the gathering limits (64 KiB and 1 MiB).
TEST_F(OutputFileTest, GatheredAndDirectWritesKeepTheirOrder) {
  const std::vector<size_t> sizes = {6,         65535,       65536, 1,     (64 << 10) + 1, 5,
                                     1 << 20,   (1 << 20) - 7, 3,   700000, 700000,       (2 << 20) + 3, 0, 9};
  std::vector<uint8_t> expected;
  {
    frameserve::OutputFile out(dir / "out.bin");
    for (size_t block = 0; block < sizes.size(); ++block) {
      std::vector<uint8_t> bytes(sizes[block]);
      for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(block * 31 + i * 7 + (i >> 9));
      out.Write(bytes.data(), bytes.size());
      expected.insert(expected.end(), bytes.begin(), bytes.end());
    }
    out.Commit();
  }
  EXPECT_EQ(ReadBytes(dir / "out.bin"), expected);
}

}  // namespace
}  // namespace writers_test
