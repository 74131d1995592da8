/*
 * Checks that equal seeds give equal sequences, that draws stay within their bounds, and that
 * integer draws are spread evenly.
 */
#include <gtest/gtest.h>

#include <array>

#include "engine/core/random.h"

TEST(Random, SameSeedSameSequenceAndRangesStayInBounds) {
  engine::Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 1000; ++i) {
    const int x = a.Range(-3, 7);
    EXPECT_EQ(x, b.Range(-3, 7));
    EXPECT_GE(x, -3);
    EXPECT_LT(x, 7);
    if (x != c.Range(-3, 7)) differs = true;
    const float f = a.Range(15.0f, 19.0f);
    // b and c make the same draws as a, so all three stay at the same point of their sequences.
    b.Range(15.0f, 19.0f);
    c.Range(15.0f, 19.0f);
    EXPECT_GE(f, 15.0f);
    EXPECT_LE(f, 19.0f);
  }
  EXPECT_TRUE(differs);
  EXPECT_EQ(a.Range(5, 5), 5) << "an empty range yields its lower bound";
}

TEST(Random, IntegerDrawsAreUniform) {
  engine::Random r(7);
  std::array<int, 5> counts{};
  const int n = 50000;
  for (int i = 0; i < n; ++i) ++counts[static_cast<size_t>(r.Range(0, 5))];
  // Chi-square with 4 degrees of freedom; 18.5 is the 0.1 % critical value.
  double chi = 0;
  // Each value is expected 10000 times; a count of 10100 adds 100 * 100 / 10000 = 1.
  for (int c : counts) chi += (c - n / 5.0) * (c - n / 5.0) / (n / 5.0);
  EXPECT_LT(chi, 18.5);
}
