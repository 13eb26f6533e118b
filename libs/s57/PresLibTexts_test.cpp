#include "s57/PresLibTexts.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct CCase
{
    std::string_view (*text)();
    const char* name;
    std::string_view edition;
    std::string_view title;
    std::string_view lineEnd;
};

// The LBID subfields of a text, after walking all of its records by their lengths.
std::vector<std::string> Lbid(std::string_view text, std::string_view lineEnd)
{
    std::vector<std::string> parts;
    std::size_t position = 0;
    while (position < text.size())
    {
        EXPECT_LE(position + 9, text.size());
        const std::string_view tag = text.substr(position, 4);
        const std::size_t length = std::stoul(std::string(text.substr(position + 4, 5)));
        const std::string_view data = text.substr(position + 9, length);
        EXPECT_EQ(text.substr(position + 9 + length, lineEnd.size()), lineEnd);
        if (tag == "LBID")
        {
            std::size_t start = 0;
            for (std::size_t i = 0; i < data.size(); ++i)
            {
                if (data[i] == '\x1F')
                {
                    parts.emplace_back(data.substr(start, i - start));
                    start = i + 1;
                }
            }
        }
        position += 9 + length + lineEnd.size();
    }
    EXPECT_EQ(position, text.size());
    return parts;
}

TEST(PresLibTexts, EachTextIsWellFormedWithItsIdentificationAndLineEnds)
{
    const CCase cases[] = {
        {s57::GetPresLibText_Routeing, "routeing", "3.0.2",
         "Official IHO Presentation Library for ECDIS Ed3.0", "\n"},
        {s57::GetPresLibText_Lights, "lights", "3.0.2", "Official IHO Presentation Library for ECDIS Ed3.0",
         "\n"},
        {s57::GetPresLibText_Background, "background", "3.0.2",
         "Official IHO Presentation Library for ECDIS Ed3.0", "\n"},
        {s57::GetPresLibText_Ed4, "edition 4", "04.0",
         "Official IHO Presentation Library for ECDIS Ed 4 revision 0", "\r\n"},
        {s57::GetPresLibText_Aml, "AML", "3.0.0", "GMWG Presentation Library for AML", "\r\n"},
        {s57::GetPresLibText_SourceDiagrams, "source diagrams", "3.0.2",
         "Presentation Library for Source Data Diagrams Ed3.0", "\r\n"},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string_view text = c.text();
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find('\0'), std::string_view::npos);
        const std::vector<std::string> lbid = Lbid(text, c.lineEnd);
        ASSERT_EQ(lbid.size(), 4u);
        EXPECT_EQ(lbid[2], c.edition);
        EXPECT_TRUE(std::string_view(lbid[3]).ends_with(c.title)) << lbid[3];
        EXPECT_TRUE(text.ends_with(std::string("****    0") + std::string(c.lineEnd)));
    }
}
} // namespace
