#pragma once
// The presentation library of the chart: six colour palettes, the point symbol, line style and area
// pattern tables, and five look-up tables that give each feature its symbology. Built once from a
// library text (a file or the kind's built-in text) inside the constructor; afterwards the document and
// the station layer only add entries and colours, and the drawing passes look features up. A failed
// load leaves the constructor by its exception, so no half-built library exists.

#include "s57/LookupTable.h"
#include "s57/PaletteDB.h"
#include "s57/SymbolCommands.h"
#include "s57/SymbolDB.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace file
{
class CFileName;
}
namespace pmx
{
class CProgressMonitor;
}

namespace s57
{
class CFeature;
class CListOfAttributes;
class CPresLibBuffer;

class CPresentationLibrary : public CPointSymbolFinder
{
public:
    // The look-up tables, in member order.
    enum ETable
    {
        eSimplified = 0,
        ePaperChart = 1,
        eLines = 2,
        eSymbolizedBoundaries = 3,
        ePlainBoundaries = 4,
        eTableCount = 5
    };

    // Loads the file when its name has a title, else the kind's built-in text, then adds the kind's
    // built-in entries. Kinds run 0-13; a larger kind loads nothing and answers no look-up. A null
    // monitor reports nowhere. Throws what loading throws.
    CPresentationLibrary(int kind, pmx::CProgressMonitor* monitor, int cacheSlot, const file::CFileName& file);
    ~CPresentationLibrary() override;
    CPresentationLibrary(const CPresentationLibrary&) = delete;
    CPresentationLibrary& operator=(const CPresentationLibrary&) = delete;

    // Builds each part that is not built yet from the file (when its name has a title) or the text.
    void Load(std::string_view builtinText, pmx::CProgressMonitor& monitor, const file::CFileName& file,
              bool objectNames);
    void BuildLookupTables(const CPresLibBuffer& text, pmx::CProgressMonitor& monitor, bool objectNames);

    // False, changing nothing, for a class outside the catalogue. Before the look-up tables are built the
    // entry waits and is added after the text's entries. Position -1 appends to the class's list.
    bool AddSymbology(int objectCode, std::shared_ptr<CSymbology> entry, int position, bool replace);
    // The token in the day palettes with day, in DUSK with dusk, in the night palettes with night.
    bool DefineColour(int token, COLORREF day, COLORREF dusk, COLORREF night);

    // The entry for the feature; null for none. plain chooses the SIMPLIFIED and PLAIN_BOUNDARIES
    // tables. The answer is cached in the feature's word of this library's cache slot.
    const CSymbology* LookUp(CFeature& feature, bool plain) const;
    // The same for a feature's class, primitive, attributes and cache word.
    const CSymbology* LookUp(int primitive, int objectCode, const CListOfAttributes& attributes,
                             std::atomic_ref<int> cacheWord, bool plain) const;
    static bool MatchesAttributes(const CSymbology& entry, const CListOfAttributes& attributes);

    // The table serving a primitive (1 point, 2 line, 3 area, 4 sounding); null for others.
    const CLookupTable* GetLookupTable(int primitive, bool plain) const;

    int GetCacheSlot() const { return m_cacheSlot; }
    bool IsBuilt() const { return m_built; }
    const std::vector<std::shared_ptr<CSymbology>>& GetSymbologies() const { return m_symbologies; }
    CPaletteDB& GetPaletteDB() { return m_palettes; }
    const CPaletteDB& GetPaletteDB() const { return m_palettes; }
    const CSymbolDBPoint& GetPointSymbols() const { return m_points; }
    // For the symbols the program defines itself.
    CSymbolDBPoint& GetPointSymbols() { return m_points; }
    const CSymbolDBLine& GetLineStyles() const { return m_lines; }
    const CSymbolDBArea& GetAreaPatterns() const { return m_areas; }

    bool ArePointSymbolsLoaded() const override { return m_points.IsBuilt(); }
    int FindPointSymbol(const QString& name) const override;
    const CSymbol* GetPointSymbolObject(int number) const override;

private:
    struct SPending
    {
        int objectCode;
        std::shared_ptr<CSymbology> entry;
        int position;
        bool replace;
    };

    CLookupTable* TableFor(int primitive, bool plain);
    void AddBuiltinEntries(int kind);
    // One entry per table variant (plain first), each added with position 0 and replace.
    void AddBuiltinPair(std::initializer_list<int> objectCodes, int primitive, int displayPriority, int category,
                        unsigned viewingGroup, const QString& instruction);

    bool m_built = false;
    int m_cacheSlot = 0;
    std::vector<std::shared_ptr<CSymbology>> m_symbologies;
    std::array<CLookupTable, eTableCount> m_tables;
    std::vector<SPending> m_pending;
    CPaletteDB m_palettes;
    CSymbolDBPoint m_points;
    CSymbolDBLine m_lines;
    CSymbolDBArea m_areas;
};

// The libraries a chart is drawn with.
class CPresentationLibraries
{
public:
    explicit CPresentationLibraries(std::shared_ptr<CPresentationLibrary> library)
        : m_libraries{std::move(library)}
    {
    }
    std::size_t GetCount() const { return m_libraries.size(); }
    const std::shared_ptr<CPresentationLibrary>& GetLibrary(std::size_t index) const { return m_libraries[index]; }

private:
    std::vector<std::shared_ptr<CPresentationLibrary>> m_libraries;
};
} // namespace s57
