/*
 * Builds the library text by appending to one string. The public module methods put together
 * record data from fixed-width numbers and terminated texts and hand it to Module, which frames
 * the records and passes each to Record for its tag and length. Module alone raises the module
 * counter, so the methods write m_module + 1 into their data: their own module is not open yet.
 * The order of calls therefore decides the numbers, and Identification belongs first.
 */
#include "testing/preslib/PresLibWriter.h"

#include <cstdio>

namespace zvtest
{
namespace
{
// kUnit closes a text whose length varies, so that its end can be found; fixed-width parts follow
// each other without it.
const std::string kUnit = "\x1F";
const std::string kField = "\x1E";

// Pads with zeros but does not cut: with width 5, 500 becomes "00500" and -5 becomes "-0005", the
// sign taking one place.
std::string Number(int value, int width)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

std::string Decimal(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

// In the order Symbol uses: pivot x and y, width, height, left, top.
const std::string kBox = "00500" "00600" "00200" "00300" "00400" "00450";
} // namespace

CPresLibWriter& CPresLibWriter::Record(const std::string& tag, const std::string& data)
{
    char length[8];
    // Padded with spaces, not zeros, and without the line end: six bytes of data give "    6".
    std::snprintf(length, sizeof length, "%5zu", data.size());
    m_text += tag + length + data + m_lineEnd;
    return *this;
}

CPresLibWriter& CPresLibWriter::Module(const std::vector<std::pair<std::string, std::string>>& records,
                                       int record)
{
    // Counts even when the caller gives a record number, so later modules are still numbered by
    // position.
    ++m_module;
    Record("0001", Number(record ? record : m_module, 5));
    for (const auto& [tag, data] : records)
        Record(tag, data);
    return Record("****", "");
}

CPresLibWriter& CPresLibWriter::Identification(const std::string& edition)
{
    return Identification(edition, "20240101Test library");
}

CPresLibWriter& CPresLibWriter::Identification(const std::string& edition, const std::string& datesAndTitle)
{
    // The number in LI00001 is fixed, so it agrees with the opening record only when this is the
    // first module.
    return Module(
        {{"LBID", "LI00001NEWIHO" + kUnit + "0" + kUnit + edition + kUnit + datesAndTitle + kUnit}});
}

CPresLibWriter& CPresLibWriter::ColourTable(const std::string& name, const std::vector<SColour>& colours)
{
    std::vector<std::pair<std::string, std::string>> records{{"COLS", "CS" + Number(m_module + 1, 5) + "NIL" + name + kField}};
    for (const SColour& c : colours)
        records.emplace_back("CCIE", c.token + Decimal(c.x) + kUnit + Decimal(c.y) + kUnit + Decimal(c.luminance) +
                                         kUnit + c.name + kUnit + kField);
    return Module(records);
}

CPresLibWriter& CPresLibWriter::PointSymbol(const std::string& name, const std::string& commands)
{
    return Module({{"SYMB", "SY" + Number(m_module + 1, 5) + "NIL" + kField},
                   {"SYMD", name + "V" + kBox + kField},
                   {"SXPO", "test symbol " + name + kUnit},
                   {"SCRF", "ACHBLK" + kField},
                   {"SVCT", commands + kUnit}});
}

CPresLibWriter& CPresLibWriter::LineStyle(const std::string& name, const std::string& commands)
{
    return Module({{"LNST", "LS" + Number(m_module + 1, 5) + "NIL" + kField},
                   {"LIND", name + kBox + kField},
                   {"LXPO", "test line " + name + kUnit},
                   {"LCRF", "ACHBLK" + kField},
                   {"LVCT", commands + kUnit}});
}

CPresLibWriter& CPresLibWriter::Pattern(const std::string& name, const std::string& commands)
{
    return Module({{"PATT", "PT" + Number(m_module + 1, 5) + "NIL" + kField},
                   {"PATD", name + "VLINCON" "00000" "00000" + kBox + kField},
                   {"PXPO", "test pattern " + name + kUnit},
                   {"PCRF", "ACHBLK" + kField},
                   {"PVCT", commands + kUnit}});
}

CPresLibWriter& CPresLibWriter::Symbol(const SSymbol& symbol)
{
    // Width and height go before left and top here, unlike the "box" line of a symbol table.
    const std::string placement = Number(symbol.pivotX, 5) + Number(symbol.pivotY, 5) + Number(symbol.width, 5) +
                                  Number(symbol.height, 5) + Number(symbol.left, 5) + Number(symbol.top, 5);
    const std::string record = Number(m_module + 1, 5) + "NIL" + kField;
    if (symbol.kind == 'L')
        return Module({{"LNST", "LS" + record},
                       {"LIND", symbol.name + placement + kField},
                       {"LXPO", symbol.description + kUnit},
                       {"LCRF", symbol.colours + kField},
                       {"LVCT", symbol.commands + kUnit}});
    if (symbol.kind == 'P')
        return Module({{"PATT", "PT" + record},
                       {"PATD", symbol.name + "V" + symbol.fill + symbol.spacing +
                                    Number(symbol.minimumDistance, 5) + Number(symbol.maximumDistance, 5) +
                                    placement + kField},
                       {"PXPO", symbol.description + kUnit},
                       {"PCRF", symbol.colours + kField},
                       {"PVCT", symbol.commands + kUnit}});
    return Module({{"SYMB", "SY" + record},
                   {"SYMD", symbol.name + "V" + placement + kField},
                   {"SXPO", symbol.description + kUnit},
                   {"SCRF", symbol.colours + kField},
                   {"SVCT", symbol.commands + kUnit}});
}

CPresLibWriter& CPresLibWriter::LookUp(const SLookUp& entry)
{
    std::string objectClass = entry.objectClass;
    // Pads a short class with spaces and cuts a longer one, as the parts after it have no
    // separator before them.
    objectClass.resize(6, ' ');
    std::string conditions;
    for (const auto& [acronym, value] : entry.conditions)
        conditions += acronym + value + kUnit;
    // The ATTC record is written even without conditions; the setting only decides whether it
    // holds a lone terminator or nothing.
    if (conditions.empty() && m_unitInEmptyConditions)
        conditions = kUnit;
    // Worked out here because the number goes both into LUPT and, through Module, into the opening
    // record, and the two must agree. An entry with record 0 as the fifth module gets 00005 in
    // both.
    const int record = entry.record ? entry.record : m_module + 1;
    return Module({{"LUPT", "LU" + Number(record, 5) + "NIL" + objectClass + entry.primitive +
                                Number(entry.displayPriority, 5) + entry.radar + entry.table + kUnit},
                   {"ATTC", conditions},
                   {"INST", entry.instruction + kUnit},
                   {"DISC", entry.category + kUnit},
                   {"LUCM", entry.viewingGroup + kUnit}},
                  record);
}
} // namespace zvtest
