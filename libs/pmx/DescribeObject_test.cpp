/*
 * Checks the description texts on objects of known type, the scoped flag on both ways out of a
 * block, and string formatting for a registered and an unregistered number.
 */
#include "pmx/DescribeObject.h"
#include "pmx/ScopedFlag.h"
#include "pmx/StringResource.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
struct SPlain
{
    int x = 0;
};
struct CBase
{
    virtual ~CBase() = default;
};
struct CDerived : CBase
{
};

TEST(DescribeObject, NamesTheTypeAndTheAddress)
{
    const SPlain plain;
    const QString text = pmx::DescribeObject(&plain);
    // The demangled name of a type in an unnamed namespace has a blank: the rule cuts up to it.
    EXPECT_TRUE(text.startsWith(u"namespace)::SPlain @ 0x"_qs)) << text.toStdString();
    EXPECT_TRUE(text.endsWith(pmx::FormatAddress(&plain)));
    // Two characters for "0x" and two digits for each byte: 18 where a pointer has eight bytes.
    EXPECT_EQ(pmx::FormatAddress(&plain).size(), 2 + 2 * qsizetype(sizeof(void*)));

    const CDerived derived;
    // The virtual destructor makes CBase polymorphic, so typeid looks at the object and finds
    // CDerived behind the base pointer.
    const CBase* base = &derived;
    EXPECT_TRUE(pmx::DescribeObject(base).contains(u"CDerived @ 0x"_qs))
        << pmx::DescribeObject(base).toStdString();
}

TEST(DescribeObject, SmallTexts)
{
    EXPECT_EQ(pmx::FormatNamedValue(u"bCreateNew", u"1"_qs), u"bCreateNew(1)"_qs);
    EXPECT_EQ(pmx::IntToString(-5), u"-5"_qs);
    EXPECT_EQ(pmx::FormatUnsigned(4000000000u), u"4000000000"_qs);
    // The largest 64-bit value, so this line needs a platform whose unsigned long has 64 bits.
    EXPECT_EQ(pmx::FormatUnsignedLong(18446744073709551615ul), u"18446744073709551615"_qs);
    EXPECT_EQ(pmx::TypeNameForDescription(typeid(int)), u"int"_qs);
}

TEST(ScopedFlag, ClearsHoweverTheScopeEnds)
{
    bool busy = false;
    {
        pmx::CScopedFlag flag(busy);
        EXPECT_TRUE(busy);
    }
    EXPECT_FALSE(busy);
    try
    {
        // Unwinding has to run the flag's destructor before the handler is entered.
        pmx::CScopedFlag flag(busy);
        throw std::runtime_error("x");
    }
    catch (const std::exception&)
    {
    }
    EXPECT_FALSE(busy);
}

TEST(StringResource, FormatsRegisteredStrings)
{
    pmx::RegisterStringResources({{61001, u"Port %1 in area %2"}});
    QString out = u"unchanged"_qs;
    pmx::FormatString(out, 61001, u"Dover", u"1");
    EXPECT_EQ(out, u"Port Dover in area 1"_qs);
    out = u"unchanged"_qs;
    // 61999 was not registered, so the text set beforehand has to survive the call.
    pmx::FormatString(out, 61999, u"x");
    EXPECT_EQ(out, u"unchanged"_qs);
}
} // namespace
