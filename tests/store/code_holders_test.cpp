#include "store/code_holders.h"

#include <gtest/gtest.h>

namespace {

struct HoldingCase {
    const char* value;
    const char* text;
    bool holds;
};

class CodeHolding : public ::testing::TestWithParam<HoldingCase> {};

// A code holds a person's code where the rewrite of that person's branch would act on it:
// at its start or after its leading capitals, after the marker of an interrupted reorder too.
TEST_P(CodeHolding, HoldsATextAtTheStartOrAfterLeadingCapitals) {
    const HoldingCase& c = GetParam();
    EXPECT_EQ(code_holders::holdsAny(QString::fromUtf8(c.value), {QString::fromUtf8(c.text)}),
              c.holds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodeHolding,
    ::testing::Values(
        HoldingCase{"A0102", "A0102", true}, HoldingCase{"A010203", "A0102", true},
        HoldingCase{"BA0102_01", "A0102", true}, HoldingCase{"KBA0102_0101", "A0102", true},
        HoldingCase{"KBA0102_0101", "BA0102_", true}, HoldingCase{"chekA010203", "A0102", true},
        HoldingCase{"ABCA0102", "A0102", true}, HoldingCase{"A01", "A0102", false},
        HoldingCase{"xA0102", "A0102", false}, HoldingCase{"BA01_0102", "A0102", false},
        HoldingCase{"1A0102", "A0102", false}, HoldingCase{"", "A0102", false}));

} // namespace
