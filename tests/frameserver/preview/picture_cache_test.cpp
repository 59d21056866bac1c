#include "frameserver/preview/picture_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using frameserve::ImageFormat;
using frameserve::PictureCache;
using frameserve::Reply;

std::shared_ptr<const Reply> Picture(size_t bytes, int status = 200) {
  auto reply = std::make_shared<Reply>();
  reply->status = status;
  reply->body.assign(bytes, 'x');
  return reply;
}

TEST(PictureCache, KeepsTheLeastRecentlyUsedOutWithinItsBytes) {
  PictureCache cache(300);
  const uint64_t now = cache.Generation();
  cache.Keep(now, 1, ImageFormat::kJpeg, Picture(100));
  cache.Keep(now, 2, ImageFormat::kJpeg, Picture(100));
  cache.Keep(now, 3, ImageFormat::kJpeg, Picture(100));
  EXPECT_NE(cache.Find(1, ImageFormat::kJpeg), nullptr);  // 1 used last: 2 is the one to go
  cache.Keep(now, 4, ImageFormat::kJpeg, Picture(100));
  EXPECT_EQ(cache.Find(2, ImageFormat::kJpeg), nullptr);
  for (const int64_t n : {1, 3, 4}) EXPECT_NE(cache.Find(n, ImageFormat::kJpeg), nullptr) << n;

  cache.Keep(now, 3, ImageFormat::kJpeg, Picture(250));  // replaces its old self, and pushes out the rest
  EXPECT_EQ(cache.Find(3, ImageFormat::kJpeg)->body.size(), 250u);
  EXPECT_EQ(cache.Find(1, ImageFormat::kJpeg), nullptr);
  EXPECT_EQ(cache.Find(4, ImageFormat::kJpeg), nullptr);

  cache.Keep(now, 5, ImageFormat::kJpeg, Picture(301));  // larger than the whole cache: not kept, nothing lost
  EXPECT_EQ(cache.Find(5, ImageFormat::kJpeg), nullptr);
  EXPECT_NE(cache.Find(3, ImageFormat::kJpeg), nullptr);
}

TEST(PictureCache, KeepsOnlyPicturesOfTheCurrentRunInTheirFormat) {
  PictureCache cache(1000);
  const uint64_t old = cache.Generation();
  cache.Keep(old, 1, ImageFormat::kJpeg, Picture(10));
  cache.Keep(old, 2, ImageFormat::kJpeg, Picture(10, 503));  // an error is asked again, never kept
  EXPECT_EQ(cache.Find(2, ImageFormat::kJpeg), nullptr);
  EXPECT_EQ(cache.Find(1, ImageFormat::kPng), nullptr);

  cache.NewGeneration();
  EXPECT_EQ(cache.Find(1, ImageFormat::kJpeg), nullptr);
  cache.Keep(old, 1, ImageFormat::kJpeg, Picture(10));  // rendered before the reload, encoded after it
  EXPECT_EQ(cache.Find(1, ImageFormat::kJpeg), nullptr);
  cache.Keep(cache.Generation(), 1, ImageFormat::kJpeg, Picture(10));
  EXPECT_NE(cache.Find(1, ImageFormat::kJpeg), nullptr);
}

}  // namespace
