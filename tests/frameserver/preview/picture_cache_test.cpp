#include "frameserver/preview/picture_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using frameserve::ImageFormat;
using frameserve::PictureCache;
using frameserve::PictureKey;
using frameserve::Reply;

Reply Picture(size_t bytes, int status = 200) {
  return frameserve::TextReply(status, std::string(bytes, 'x'));
}

PictureKey Jpeg(int64_t n) { return {n, ImageFormat::kJpeg, 0, 0}; }

TEST(PictureCache, KeepsTheLeastRecentlyUsedOutWithinItsBytes) {
  PictureCache cache(300);
  const uint64_t now = cache.Generation();
  cache.Keep(now, Jpeg(1), Picture(100));
  cache.Keep(now, Jpeg(2), Picture(100));
  cache.Keep(now, Jpeg(3), Picture(100));
  EXPECT_TRUE(cache.Find(Jpeg(1)).has_value());  // 1 used last: 2 is the one to go
  cache.Keep(now, Jpeg(4), Picture(100));
  EXPECT_FALSE(cache.Find(Jpeg(2)).has_value());
  for (const int64_t n : {1, 3, 4}) EXPECT_TRUE(cache.Find(Jpeg(n)).has_value()) << n;

  cache.Keep(now, Jpeg(3), Picture(250));  // replaces its old self, and pushes out the rest
  EXPECT_EQ(cache.Find(Jpeg(3))->Body().size(), 250u);
  EXPECT_FALSE(cache.Find(Jpeg(1)).has_value());
  EXPECT_FALSE(cache.Find(Jpeg(4)).has_value());

  cache.Keep(now, Jpeg(5), Picture(301));  // larger than the whole cache: not kept, nothing lost
  EXPECT_FALSE(cache.Find(Jpeg(5)).has_value());
  EXPECT_TRUE(cache.Find(Jpeg(3)).has_value());
}

TEST(PictureCache, KeepsOnlyPicturesOfTheCurrentRunInTheirFormat) {
  PictureCache cache(1000);
  const uint64_t old = cache.Generation();
  cache.Keep(old, Jpeg(1), Picture(10));
  cache.Keep(old, Jpeg(2), Picture(10, 503));  // an error is asked again, never kept
  EXPECT_FALSE(cache.Find(Jpeg(2)).has_value());
  EXPECT_EQ(cache.Find({1, ImageFormat::kPng, 0, 0}), std::nullopt);

  cache.NewGeneration();
  EXPECT_FALSE(cache.Find(Jpeg(1)).has_value());
  cache.Keep(old, Jpeg(1), Picture(10));  // rendered before the reload, encoded after it
  EXPECT_FALSE(cache.Find(Jpeg(1)).has_value());
  cache.Keep(cache.Generation(), Jpeg(1), Picture(10));
  EXPECT_TRUE(cache.Find(Jpeg(1)).has_value());
}

}  // namespace
