#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "bayes/score_kernels.h"
#include "sound/count_logs.h"

namespace {

uint64_t Bits(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

// The table of logarithms gives the double std::log gives, for every
// smoothing the search tries, on whole counts inside and outside the
// table and on counts that are not whole (tf-idf weights), with or
// without the table.
TEST(ScoreKernels, LogOfCountIsTheLogarithmToTheBit) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> counts{0.0,    -0.0,   1.0,  2.0,    3.0,   17.0,  4095.0, 4096.0, 4097.0, 123456.0,
                                   0.5,    2.25,   1e-9, 4095.5, 1e300, inf,   -1.0,   -0.5};
  for (const double alpha : {0.01, 0.03, 0.1, 0.3, 1.0}) {
    for (const bool whole : {true, false}) {
      const CLogOfCount logOf(alpha, whole);
      for (const double count : counts) {
        SCOPED_TRACE(testing::Message() << "alpha " << alpha << ", count " << count << ", table " << whole);
        EXPECT_EQ(Bits(logOf(count)), Bits(std::log(count + alpha)));
      }
    }
  }
  // A NaN count stays a NaN.
  EXPECT_TRUE(std::isnan(CLogOfCount(1.0, true)(std::numeric_limits<double>::quiet_NaN())));
}

// The counts' logarithms from their tables are the doubles of the plain
// calls, inside the tables and past them; a negative count gives NaN, 0 gives
// k-NN's -infinity as 1 + ln 0 does.
TEST(ScoreKernels, CountLogarithmsAreThePlainCallsToTheBit) {
  const std::vector<int32_t> counts{0,    1,    2,    3,       1000, 1023, 1024, CCountLogs::kSize - 1, CCountLogs::kSize,
                                    4097, 1 << 20, std::numeric_limits<int32_t>::max(), -1, -5};
  const CCountLogs& logs = CCountLogs::Tables();
  for (const int32_t count : counts) {
    SCOPED_TRACE(count);
    const auto value = static_cast<double>(count);
    const double logOnePlus = std::log1p(value), onePlusLog = 1.0 + std::log(value);
    if (count < -1) {
      EXPECT_TRUE(std::isnan(logs.LogOnePlus(count)));
    } else {
      EXPECT_EQ(Bits(logs.LogOnePlus(count)), Bits(logOnePlus));
    }
    if (count < 0) {
      EXPECT_TRUE(std::isnan(logs.OnePlusLog(count)));
    } else {
      EXPECT_EQ(Bits(logs.OnePlusLog(count)), Bits(onePlusLog));
    }
  }
}

// The wide row addition leaves every sum as the one-at-a-time loop does:
// rows of every length around the vector width, with -0 (the filler of a
// full row: it must keep a sum of -0 or +0 as it is), infinities, NaN,
// numbers too small for a float's normal range and large ones.
TEST(ScoreKernels, WideRowAdditionEqualsTheNarrowOne) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> values{-0.0f, 0.0f, 1.5f,  -2.25f,  1e-40f, -3e38f, inf, -inf,
                                  std::numeric_limits<float>::quiet_NaN(), 0.1f, -0.3f, 7.0f, 1e-7f};
  const std::vector<double> starts{0.0, -0.0, 1e308, -1.0 / 3.0, 2.5, -inf, 1e-300};
  const AddScaledRowFunction wide = AddScaledRowWide();
  for (size_t n = 0; n <= 19; n += (n < 13 ? 1 : 6)) {
    for (const double weight : {1.0, -0.0, 0.37, 3e10, 1e-310}) {
      std::vector<float> row(n);
      std::vector<double> narrow(n), chosen(n), wideSums(n);
      for (size_t c = 0; c < n; ++c) {
        row[c] = values[(c * 7 + n) % values.size()];
        narrow[c] = chosen[c] = wideSums[c] = starts[(c + n) % starts.size()];
      }
      AddScaledRowNarrow(narrow.data(), row.data(), weight, n);
      AddScaledRow(chosen.data(), row.data(), weight, n);
      if (wide != nullptr) wide(wideSums.data(), row.data(), weight, n);
      for (size_t c = 0; c < n; ++c) {
        SCOPED_TRACE(testing::Message() << "n " << n << ", weight " << weight << ", category " << c);
        const double plain = starts[(c + n) % starts.size()] + weight * static_cast<double>(row[c]);
        EXPECT_EQ(Bits(narrow[c]), Bits(plain));
        EXPECT_EQ(Bits(chosen[c]), Bits(plain));
        if (wide != nullptr) EXPECT_EQ(Bits(wideSums[c]), Bits(plain));
      }
    }
  }
}
