#include "engine/framework/SinCos4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Orvessa::dsp {
namespace {

TEST(SinCos4, MatchesTheLibraryAcrossManyPeriodsInEveryLane)
{
    float worst = 0.0f;
    for (int i = -40000; i <= 40000; i += 4) {
        Float4 x;
        for (int lane = 0; lane < 4; ++lane)
            x[lane] = static_cast<float>(i + lane) * 0.0025f; // -100 .. 100 rad
        const SinCos4Result r = SinCos4(x);
        for (int lane = 0; lane < 4; ++lane) {
            const double exact = static_cast<double>(x[lane]);
            worst = std::max(worst, static_cast<float>(std::fabs(r.sin[lane] - std::sin(exact))));
            worst = std::max(worst, static_cast<float>(std::fabs(r.cos[lane] - std::cos(exact))));
        }
    }
    EXPECT_LT(worst, 3e-7f);
}

TEST(SinCos4, ExactAtZeroAndOddInSine)
{
    const SinCos4Result r = SinCos4(Float4 { 0.0f, 1.0f, -1.0f, 3.14159265f });
    EXPECT_EQ(r.sin[0], 0.0f);
    EXPECT_EQ(r.cos[0], 1.0f);
    EXPECT_EQ(r.sin[1], -r.sin[2]);
    EXPECT_EQ(r.cos[1], r.cos[2]);
    EXPECT_NEAR(r.cos[3], -1.0f, 1e-7f);
}

} // namespace
} // namespace Orvessa::dsp
