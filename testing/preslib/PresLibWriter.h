#pragma once
// Writes presentation library texts for tests: records of a four-character tag, a five-character
// length and the data, each module between a "0001" record and a "****" record, with LF or CR LF line
// ends. Only what the tests need: identification, colour tables, vector symbols and look-up entries.

#include <string>
#include <utility>
#include <vector>

namespace zvtest
{
class CPresLibWriter
{
public:
    struct SColour
    {
        std::string token;
        double x = 0.28;
        double y = 0.31;
        double luminance = 40;
        std::string name;
    };

    // A symbol, line style or pattern module in full; positions and sizes in 0.01 mm.
    struct SSymbol
    {
        char kind = 'S'; // S point symbol, L line style, P pattern
        std::string name;
        int pivotX = 0;
        int pivotY = 0;
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        std::string colours; // letter and token pairs, "ACHBLKBLANDA"
        std::string description;
        std::string commands;
        // Patterns only.
        std::string fill = "STG";    // LIN or STG
        std::string spacing = "CON"; // CON or SCL
        int minimumDistance = 0;
        int maximumDistance = 0;
    };

    // One look-up entry; the fields hold the record's text as written (OBCL padded to six characters).
    struct SLookUp
    {
        std::string objectClass;
        char primitive = 'A';
        int displayPriority = 3;
        char radar = 'O';
        std::string table = "PLAIN_BOUNDARIES";
        std::vector<std::pair<std::string, std::string>> conditions;
        std::string instruction;
        std::string category = "DISPLAYBASE";
        std::string viewingGroup = "12010";
        int record = 0; // the LUPT record identifier; 0 takes the module number
    };

    explicit CPresLibWriter(std::string lineEnd = "\n") : m_lineEnd(std::move(lineEnd)) {}

    // Any record; the length is the data's.
    CPresLibWriter& Record(const std::string& tag, const std::string& data);
    // The library identification module; edition as LBID's third part ("04.0", "3.0.2").
    CPresLibWriter& Identification(const std::string& edition);
    // The same with the dates and title subfield as given ("20141001 Title").
    CPresLibWriter& Identification(const std::string& edition, const std::string& datesAndTitle);
    CPresLibWriter& ColourTable(const std::string& name, const std::vector<SColour>& colours);
    // Vector symbols in colour CHBLK (letter A), pivot (500, 600), box 400-600 by 450-750.
    CPresLibWriter& PointSymbol(const std::string& name, const std::string& commands);
    CPresLibWriter& LineStyle(const std::string& name, const std::string& commands);
    CPresLibWriter& Pattern(const std::string& name, const std::string& commands);
    CPresLibWriter& Symbol(const SSymbol& symbol);
    // LUPT, ATTC, INST, DISC and LUCM of the entry in its module.
    CPresLibWriter& LookUp(const SLookUp& entry);
    // An entry without conditions gets an ATTC of one unit terminator instead of an empty one.
    CPresLibWriter& UnitInEmptyConditions(bool unit)
    {
        m_unitInEmptyConditions = unit;
        return *this;
    }

    const std::string& Text() const { return m_text; }

private:
    // record 0 numbers the module by its position.
    CPresLibWriter& Module(const std::vector<std::pair<std::string, std::string>>& records, int record = 0);

    std::string m_lineEnd;
    std::string m_text;
    int m_module = 0;
    bool m_unitInEmptyConditions = false;
};
} // namespace zvtest
