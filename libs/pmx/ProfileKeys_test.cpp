/*
 * Checks how the two names are joined into paths, once with both set and once with both empty.
 */
#include "pmx/ProfileKeys.h"

#include <gtest/gtest.h>

using namespace pmx;

namespace
{
// The profile is process-wide: put back what was there.
class ProfileKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_company = GetProfileCompanyName();
        m_product = GetProfileProductName();
    }
    // GoogleTest runs this after a failed expectation too, so the names set by a test do not reach
    // the next one.
    void TearDown() override { SetApplicationProfile(m_company, m_product); }

private:
    QString m_company;
    QString m_product;
};

TEST_F(ProfileKeys, PathsOfMakerAndProduct)
{
    SetApplicationProfile(QStringLiteral("Pellmark"), QStringLiteral("Zelvane"));
    EXPECT_EQ(GetProfileCompanyName(), u"Pellmark");
    EXPECT_EQ(GetProfileProductName(), u"Zelvane");
    EXPECT_EQ(GetProfileKeyPath(), u"Pellmark\\Zelvane\\");
    EXPECT_EQ(GetSoftwareKeyPath(), u"SOFTWARE\\Pellmark\\Zelvane");
    EXPECT_EQ(GetSoftwareKeyPathOfApp(), u"SOFTWARE\\Pellmark\\Zelvane");
}

TEST_F(ProfileKeys, UnsetPartsAreJoinedAsTheyAre)
{
    SetApplicationProfile({}, {});
    // An empty name drops no separator: both backslashes remain, written as four in the literal.
    EXPECT_EQ(GetProfileKeyPath(), u"\\\\");
    EXPECT_EQ(GetSoftwareKeyPath(), u"SOFTWARE\\\\");
}
} // namespace
