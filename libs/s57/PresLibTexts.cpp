#include "s57/PresLibTexts.h"

#include <array>
#include <cstddef>

namespace s57
{
namespace
{
// A library identification module: its record number, the LBID record (module and producer, 0, the
// edition, then dates and title, each subfield ended by the unit terminator) and the module's end.
template <std::size_t N> struct CText
{
    std::array<char, N> bytes{};
    std::size_t length = 0;

    constexpr void Append(std::string_view part)
    {
        for (const char c : part)
            bytes[length++] = c;
    }

    // A record: the tag, the data length right-aligned in five characters, the data and the line end.
    constexpr void Record(std::string_view tag, std::string_view data, std::string_view lineEnd)
    {
        Append(tag);
        char digits[5] = {' ', ' ', ' ', ' ', ' '};
        std::size_t value = data.size();
        for (int i = 4; i >= 0; --i)
        {
            digits[i] = char('0' + value % 10);
            value /= 10;
            if (value == 0)
                break;
        }
        Append(std::string_view(digits, 5));
        Append(data);
        Append(lineEnd);
    }
};

constexpr std::size_t kCapacity = 256;

constexpr CText<kCapacity> MakeText(std::string_view edition, std::string_view datesAndTitle,
                                    std::string_view lineEnd)
{
    CText<kCapacity> text;
    text.Record("0001", "00001", lineEnd);
    std::array<char, 200> lbid{};
    std::size_t n = 0;
    for (std::string_view part :
         {std::string_view("LI00001NEWIHO"), std::string_view("0"), edition, datesAndTitle})
    {
        for (const char c : part)
            lbid[n++] = c;
        lbid[n++] = '\x1F';
    }
    text.Record("LBID", std::string_view(lbid.data(), n), lineEnd);
    text.Record("****", "", lineEnd);
    return text;
}

constexpr std::string_view kEd3Title = "Official IHO Presentation Library for ECDIS Ed3.0";

constexpr auto kRouteing = MakeText("3.0.2", kEd3Title, "\n");
constexpr auto kLights = MakeText("3.0.2", kEd3Title, "\n");
constexpr auto kBackground = MakeText("3.0.2", kEd3Title, "\n");
constexpr auto kEd4 =
    MakeText("04.0", "20141001 Official IHO Presentation Library for ECDIS Ed 4 revision 0", "\r\n");
constexpr auto kAml = MakeText("3.0.0", "20180301 GMWG Presentation Library for AML", "\r\n");
constexpr auto kSourceDiagrams =
    MakeText("3.0.2", "Presentation Library for Source Data Diagrams Ed3.0", "\r\n");

std::string_view View(const CText<kCapacity>& text)
{
    return std::string_view(text.bytes.data(), text.length);
}
} // namespace

std::string_view GetPresLibText_Routeing()
{
    return View(kRouteing);
}

std::string_view GetPresLibText_Lights()
{
    return View(kLights);
}

std::string_view GetPresLibText_Background()
{
    return View(kBackground);
}

std::string_view GetPresLibText_Ed4()
{
    return View(kEd4);
}

std::string_view GetPresLibText_Aml()
{
    return View(kAml);
}

std::string_view GetPresLibText_SourceDiagrams()
{
    return View(kSourceDiagrams);
}
} // namespace s57
