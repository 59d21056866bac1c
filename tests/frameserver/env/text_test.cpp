/*
 * Checks duration formatting as hours, minutes and seconds with a chosen number of decimals, where
 * rounding can carry (59.9996 s to three places gives 0:01:00.000), and case-blind name comparison
 * and lowering.
 */
#include "frameserver/env/text.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatDuration, RoundsToItsPlacesAndCarries) {
  const struct {
    double seconds;
    int decimals;
    const char* text;
  } cases[] = {
      {0, 0, "0:00:00"},           {62.5, 3, "0:01:02.500"},     {3723.4, 0, "1:02:03"},
      {59.9996, 3, "0:01:00.000"},  // rounding up carries into the minutes
      {59.5, 0, "0:01:00"},        {0.05, 1, "0:00:00.1"},       {100 * 3600.0, 0, "100:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(frameserve::FormatDuration(c.seconds, c.decimals), c.text) << c.seconds;
}

TEST(Names, ComparedAndLoweredInAnyCase) {
  EXPECT_TRUE(frameserve::SameName("SoundTrace", "soundTRACE"));
  // Whole names are compared, so a prefix does not match.
  EXPECT_FALSE(frameserve::SameName("Sound", "SoundTrace"));
  EXPECT_EQ(frameserve::Lowercase(".MKV"), ".mkv");
}

}  // namespace
