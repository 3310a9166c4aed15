// Tests that skip, for the check of scripts/skip-reasons: run only through that check, never
// as part of the suite.
#include <gtest/gtest.h>

TEST(SkipProbe, WithReason) { GTEST_SKIP() << "no mount namespace here"; }

TEST(SkipProbe, ReasonOfTwoLines) { GTEST_SKIP() << "first line\n  second line"; }

TEST(SkipProbe, WithoutReason) { GTEST_SKIP(); }

TEST(SkipProbe, Runs) { SUCCEED(); }
