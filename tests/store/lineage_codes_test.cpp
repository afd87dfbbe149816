#include "store/lineage_codes.h"

#include <gtest/gtest.h>

using namespace lineage;

TEST(LineageCodes, ParentCode) {
    EXPECT_EQ(parentCode(QStringLiteral("A010302")), QStringLiteral("A0103"));
    EXPECT_FALSE(parentCode(QStringLiteral("A01")).has_value());
}
