/*
 * Reads the point, line and area symbols of a presentation library text into CSymbol objects. One
 * template, Import, does the reading for all three kinds: an SKind supplies the record tags and
 * messages, the definition record type is a template argument, and a callback makes the symbol.
 * Import collects the records of a module in a fixed order and calls back when it ends. The Create
 * functions then have Translate turn the joined drawing text into points, symbol references and
 * commands around the pivot. Raster modules are logged and skipped, not built.
 */
#include "s57/PresLibFile_Symbols.h"

#include "env/ContextScope.h"
#include "pmx/NumberText.h"
#include "pmx/ProgressMonitor.h"

#include <cstdint>
#include <limits>
#include <type_traits>
#include <optional>

namespace s57
{
namespace
{
// What sets one kind apart for Import. The tags are listed in the order in which a module has its
// records, each four characters and a terminator.
struct SKind
{
    const char16_t* scope;
    const char16_t* caption;
    // Starts with a blank in each kind because the count is put directly in front of it.
    const char* logSuffix;
    char open[5], definition[5], description[5], colours[5], vector[5], raster[5];
};

const SKind kPoint{u"Building symbol table for Point features",
                   u"Importing Point Symbols",
                   " point symbols loaded from the Presentation Library",
                   "SYMB",
                   "SYMD",
                   "SXPO",
                   "SCRF",
                   "SVCT",
                   "SBTM"};
// Import leaves out its raster branch for line definitions, so the last tag of this kind is never
// compared.
const SKind kLine{u"Building symbol table for Line features",
                  u"Importing Line Symbols",
                  " line symbols loaded from the Presentation Library",
                  "LNST",
                  "LIND",
                  "LXPO",
                  "LCRF",
                  "LVCT",
                  ""};
const SKind kArea{u"Building symbol table for Area features",
                  u"Importing Area Symbols",
                  " area symbols loaded from the Presentation Library",
                  "PATT",
                  "PATD",
                  "PXPO",
                  "PCRF",
                  "PVCT",
                  "PBTM"};

// A kind without a certain record leaves its tag empty, and an empty tag matches no line.
bool Is(const CPresLibLine& line, const char (&tag)[5])
{
    return tag[0] != 0 && line.HasTag(tag);
}

// Result of one translation. The Create functions move the vectors on into the symbol and also
// store the text the commands were built from.
struct STranslated
{
    std::vector<CSymbol::SPoint> points;
    std::vector<SSymbolRef> symbols;
    std::vector<CSymbol::SCommand> commands;
    QString text;
};

// Translates the module's drawing and moves its points and box so that the pivot is the origin.
STranslated Translate(const CPresLibRecord_xCRF& colours, const std::vector<QString>& texts,
                      const CPointSymbolFinder& library, int pivotX, int pivotY, SPresLibBox& box)
{
    // The drawing is translated in library coordinates first and shifted afterwards. With the
    // pivot at 1000,500 a point at 1200,450 becomes 200,-50, and a box edge left at 900 becomes
    // -100. The box is changed in place, so the caller has to build its symbol after this call.
    STranslated t;
    std::vector<SColourReference> references;
    colours.GetColourReferences(references);
    t.text = JoinTexts(texts);
    BuildCommands(t.points, t.symbols, t.commands, references, t.text, library);
    for (auto& point : t.points)
    {
        point.x -= pivotX;
        point.y -= pivotY;
    }
    box.left -= pivotX;
    box.right -= pivotX;
    box.top -= pivotY;
    box.bottom -= pivotY;
    return t;
}

// How far the current module has been read. Up to Described each state accepts a single tag;
// Vector and Raster take repeated lines.
enum class EState
{
    Closed,
    Open,
    Defined,
    Described,
    Vector,
    Raster
};

template <class Definition, class Create>
std::vector<CSymbol> Import(const SKind& kind, const CPresLibBuffer& buffer, pmx::CProgressMonitor& monitor,
                            Create create)
{
    const env::CContextScope scope(kind.scope, u"", __FILE__, __LINE__);
    const int shift = PresLibProgressShift(buffer.GetLength());
    monitor.Start(int(buffer.GetLength() >> shift),
                  QString::fromUtf16(env::TranslateText(kind.caption, __FILE__, __LINE__)));
    std::vector<CSymbol> result;
    EState state = EState::Closed;
    // The states are reached one after another, so all three are filled before the Vector state
    // passes them to create. Values of an earlier module may linger but are replaced on the way
    // there.
    std::optional<Definition> definition;
    std::optional<CPresLibRecord_Text> description;
    std::optional<CPresLibRecord_xCRF> colours;
    std::vector<QString> texts;
    CPresLibLine line;
    int lines = 0;
    std::int64_t rowsLeft = 0;
    for (std::uint32_t offset = 0; offset < buffer.GetLength();)
    {
        line.Parse(buffer, offset);
        const char* data = line.GetData();
        const std::uint32_t length = line.fieldLength;
        switch (state)
        {
        // Anything outside a module is passed over until an opening record appears. A line that
        // broke off a module is not looked at again as an opening.
        case EState::Closed:
            state = Is(line, kind.open) ? EState::Open : EState::Closed;
            break;
        case EState::Open:
            if (Is(line, kind.definition))
            {
                definition.emplace(data, length);
                state = EState::Defined;
            }
            else
                state = EState::Closed;
            break;
        case EState::Defined:
            if (Is(line, kind.description))
            {
                description.emplace(data, length);
                state = EState::Described;
            }
            else
                state = EState::Closed;
            break;
        case EState::Described:
            if (Is(line, kind.colours))
            {
                colours.emplace(data, length);
                // A module that was broken off may have left drawing lines behind; they must not
                // get into this one.
                texts.clear();
                state = EState::Vector;
                // Dropped at compile time for line definitions, so CPresLibRecord_LIND need not
                // offer IsVector.
                if constexpr (!std::is_same_v<Definition, CPresLibRecord_LIND>)
                    if (!definition->IsVector())
                    {
                        // Nothing here turns bitmap rows into a picture: the module is passed over.
                        monitor.Log(pmx::CLogger::eLevelTechnical,
                                    QStringLiteral("Raster definition skipped: ") + definition->GetName());
                        const SPresLibBox box = definition->GetBoundingBox();
                        // One row for each unit of box height: top 4 and bottom 12 give 8. Widened
                        // before the subtraction so that extreme values can't overflow an int.
                        rowsLeft = std::int64_t(box.bottom) - box.top;
                        state = EState::Raster;
                    }
            }
            else
                state = EState::Closed;
            break;
        case EState::Vector:
            if (Is(line, kind.vector))
                texts.push_back(CPresLibRecord_Text(data, length).GetText());
            else
            {
                // Only the end mark completes a module; another record here discards it together
                // with its collected lines. A module with no drawing lines at all is still
                // created, with an empty text.
                if (line.HasTag("****"))
                    result.push_back(create(*definition, *description, *colours, texts));
                state = EState::Closed;
            }
            break;
        case EState::Raster:
            // The rows of a skipped raster module, up to its last.
            if (!Is(line, kind.raster) || --rowsLeft == 0)
                state = EState::Closed;
            break;
        }
        // Parse has to report progress for each line, or the loop would not end.
        offset += line.bytesRead;
        // Progress is reported once in 1000 lines, not for each one.
        if (++lines > 999)
        {
            lines = 0;
            monitor.SetPosition(false, int(offset >> shift));
        }
    }
    // The last module may end with the text instead of an end mark. It counts as complete once its
    // colours have been read.
    if (state == EState::Vector)
        result.push_back(create(*definition, *description, *colours, texts));
    // Counts the symbols created, so skipped raster modules are not included.
    monitor.Log(pmx::CLogger::eLevelTechnical,
                pmx::FormatNumberWhole(double(result.size()), LOCALE_USER_DEFAULT) +
                    QString::fromLatin1(kind.logSuffix));
    monitor.SetPosition(false, int(buffer.GetLength() >> shift));
    return result;
}
} // namespace

QString JoinTexts(const std::vector<QString>& texts)
{
    // Joined in record order with nothing in between, so drawing text that runs on from one record
    // to the next becomes whole again before it is translated.
    QString joined;
    for (const QString& text : texts)
        joined += text;
    return joined;
}

CSymbol CreatePointSymbol(const CPresLibRecord_SYMD& definition, const CPresLibRecord_Text& description,
                          const CPresLibRecord_xCRF& colours, const std::vector<QString>& texts,
                          const CPointSymbolFinder& library)
{
    const QString name = definition.GetName();
    const env::CContextScope scope(QStringLiteral("Creating Point Symbol ") + name, u"", __FILE__, __LINE__);
    SPresLibBox box = definition.GetBoundingBox();
    // In SYMD the pivot is in subfields 2 and 3. LIND and PATD have theirs elsewhere, which is why
    // each Create function fetches it itself.
    STranslated t =
        Translate(colours, texts, library, definition.GetSubfieldInt(2), definition.GetSubfieldInt(3), box);
    // Import hands over vector definitions only, so the raster type name arises just on a direct
    // call. The vectors are moved out while the text is read; these are separate members, so the
    // order in which the arguments are evaluated doesn't matter.
    return CSymbol(definition.IsVector() ? QStringLiteral("SymbolVector") : QStringLiteral("SymbolRaster"),
                   name, box, description.GetText(), t.text, 2540, std::move(t.points), std::move(t.symbols),
                   {}, std::move(t.commands));
}

CSymbol CreateLineSymbol(const CPresLibRecord_LIND& definition, const CPresLibRecord_Text& description,
                         const CPresLibRecord_xCRF& colours, const std::vector<QString>& texts,
                         const CPointSymbolFinder& library)
{
    const QString name = definition.GetName();
    const env::CContextScope scope(QStringLiteral("Creating Line Symbol ") + name, u"", __FILE__, __LINE__);
    SPresLibBox box = definition.GetBoundingBox();
    // For LIND the pivot is in subfields 1 and 2.
    STranslated t =
        Translate(colours, texts, library, definition.GetSubfieldInt(1), definition.GetSubfieldInt(2), box);
    // Decided by how the name begins, so CHCRID01 gives false just as CHCRID does; names with
    // neither beginning give true.
    const bool joinLines = !name.startsWith(u"CHCRDEL") && !name.startsWith(u"CHCRID");
    return CSymbol(QStringLiteral("LineVector"), name, box, description.GetText(), t.text, 2540,
                   std::move(t.points), std::move(t.symbols), {}, std::move(t.commands), joinLines);
}

CSymbol CreateAreaSymbol(const CPresLibRecord_PATD& definition, const CPresLibRecord_Text& description,
                         const CPresLibRecord_xCRF& colours, const std::vector<QString>& texts,
                         const CPointSymbolFinder& library)
{
    const QString name = definition.GetName();
    const env::CContextScope scope(QStringLiteral("Creating Area Symbol ") + name, u"", __FILE__, __LINE__);
    SPresLibBox box = definition.GetBoundingBox();
    // For PATD the pivot is in subfields 6 and 7, behind the fields passed on below.
    STranslated t =
        Translate(colours, texts, library, definition.GetSubfieldInt(6), definition.GetSubfieldInt(7), box);
    // Besides the drawing, a pattern passes on two fields of its definition: subfield 4 as a
    // number, and a flag that is false only when subfield 2 is exactly LIN.
    return CSymbol(definition.IsVector() ? QStringLiteral("PatternVector") : QStringLiteral("PatternRaster"),
                   name, box, description.GetText(), t.text, 2540, std::move(t.points), std::move(t.symbols),
                   {}, std::move(t.commands), definition.GetSubfieldInt(4),
                   definition.GetSubfield(2) != u"LIN");
}

std::vector<CSymbol> ImportPointSymbols(const CPresLibBuffer& buffer, pmx::CProgressMonitor& monitor,
                                        const CPointSymbolFinder& library)
{
    // The callback holds library by reference. That is enough, because Import calls it only while
    // it runs and does not keep it.
    return Import<CPresLibRecord_SYMD>(kPoint, buffer, monitor,
                                       [&](const auto& d, const auto& t, const auto& c, const auto& texts)
                                       { return CreatePointSymbol(d, t, c, texts, library); });
}

std::vector<CSymbol> ImportLineSymbols(const CPresLibBuffer& buffer, pmx::CProgressMonitor& monitor,
                                       const CPointSymbolFinder& library)
{
    // The explicit template argument picks the record type and must match the kind: LIND with
    // kLine, as SYMD with kPoint and PATD with kArea. The compiler would not notice a wrong pair
    // of tags and type.
    return Import<CPresLibRecord_LIND>(kLine, buffer, monitor,
                                       [&](const auto& d, const auto& t, const auto& c, const auto& texts)
                                       { return CreateLineSymbol(d, t, c, texts, library); });
}

std::vector<CSymbol> ImportAreaSymbols(const CPresLibBuffer& buffer, pmx::CProgressMonitor& monitor,
                                       const CPointSymbolFinder& library)
{
    // Differs from the line import in that PATD definitions may be raster, in which case the
    // callback is not reached.
    return Import<CPresLibRecord_PATD>(kArea, buffer, monitor,
                                       [&](const auto& d, const auto& t, const auto& c, const auto& texts)
                                       { return CreateAreaSymbol(d, t, c, texts, library); });
}
} // namespace s57
