/*
 * Keeps numbered symbols with a mapping between names and numbers in both directions, and fills
 * three such tables from presentation library text. Build does nothing once its table is built;
 * otherwise it imports the symbols and hands them to Enter, which numbers them and marks the table
 * built. Lookups of what is absent fall back to QUESMRK1 where the table holds it. Point symbols
 * get a second pass that turns called names into numbers and pointers within the same table.
 */
#include "s57/SymbolDB.h"

#include "env/ContextScope.h"
#include "env/Exception.h"
#include "s57/PresLibFile_Symbols.h"
#include "s57/Prime.h"

namespace s57
{
// firstExtra must lie above builtinCount: that number stands for no symbol, and Enter relies on
// its having no name to find the end of the built-in list.
CSymbolDB::CSymbolDB(int builtinCount, int firstExtra, unsigned buckets, int questionMark)
    : m_builtinCount(builtinCount), m_questionMark(questionMark), m_nextValue(firstExtra)
{
    m_symbols.rehash(buckets);
    m_names.reserve(int(buckets));
}

CSymbolDB::~CSymbolDB() = default;

QString CSymbolDB::GetBuiltinName(int value) const
{
    if (value >= 0 && value < m_builtinCount)
        return GetListName(value);
    const auto it = m_extraNames.find(value);
    return it == m_extraNames.end() ? QString() : it->second;
}

// A built-in name counts as known only once its symbol has been entered, so one absent from the
// text also gets QUESMRK1's number.
int CSymbolDB::FindValue(const QString& name) const
{
    const auto it = m_names.constFind(name);
    if (it != m_names.constEnd())
        return it.value();
    return m_symbols.count(m_questionMark) != 0 ? m_questionMark : m_builtinCount;
}

const CSymbol* CSymbolDB::GetSymbol(int value) const
{
    auto it = m_symbols.find(value);
    if (it == m_symbols.end())
        it = m_symbols.find(m_questionMark);
    return it == m_symbols.end() ? nullptr : it->second.get();
}

void CSymbolDB::Enter(std::vector<CSymbol> symbols)
{
    QHash<QString, int> builtin;
    for (int value = 0;; ++value)
    {
        const QString name = GetBuiltinName(value);
        if (name.isEmpty())
            break;
        builtin.insert(name, value);
    }
    for (CSymbol& symbol : symbols)
    {
        const QString name = symbol.GetName();
        const auto known = builtin.constFind(name);
        if (known != builtin.constEnd())
        {
            m_names.insert(name, known.value());
            // Replacing an entry destroys the earlier symbol, so pointers GetSymbol returned for
            // this number do not survive it.
            m_symbols[known.value()] = std::make_unique<CSymbol>(std::move(symbol));
        }
        else if (!m_names.contains(name))
        {
            // Only names that are entered use up a number: in a fresh point table two new names
            // get 624 and 625, and a repeat of either gets none.
            const int value = m_nextValue++;
            m_names.insert(name, value);
            m_extraNames[value] = name;
            m_symbols[value] = std::make_unique<CSymbol>(std::move(symbol));
        }
    }
    m_built = true;
}

// The symbol is taken by value, so a refused one is destroyed rather than handed back.
bool CSymbolDB::AddExtra(std::unique_ptr<CSymbol> symbol, const QString& name, int* value)
{
    if (!symbol || name.isEmpty() || m_names.contains(name))
        return false;
    const int next = m_nextValue++;
    m_names.insert(name, next);
    m_extraNames[next] = name;
    m_symbols[next] = std::move(symbol);
    if (value)
        *value = next;
    return true;
}

CSymbolDBPoint::CSymbolDBPoint()
    : CSymbolDB(int(SymbolPoint::None), 624, NextPrimeAtLeast(1228), int(SymbolPoint::QUESMRK1))
{
}

QString CSymbolDBPoint::GetListName(int value) const
{
    return s57::GetBuiltinName(SymbolPoint(value));
}

void CSymbolDBPoint::Build(const CPresLibBuffer& text, pmx::CProgressMonitor& monitor,
                           const CPointSymbolFinder& library)
{
    if (IsBuilt())
        return;
    const env::CContextScope scope(u"Building symbol table for Point features", u"", __FILE__, __LINE__);
    Enter(ImportPointSymbols(text, monitor, library));
    // Point symbols may call each other in any order, so the calls are resolved once all are in.
    for (auto& [value, symbol] : m_symbols)
        for (SSymbolRef& reference : symbol->GetSymbols())
        {
            if (!reference.HasName())
                continue;
            const int called = FindValue(reference.name);
            if (called == GetNoSymbol())
                throw env::CExceptionUser(QStringLiteral("Error"), QString(), QStringLiteral("SymbolDB"), __LINE__);
            reference.number = called;
            // The pointer stays valid while the map grows, since each symbol is its own heap
            // object; the map remains the owner.
            reference.symbol = GetSymbol(called);
            reference.name.clear();
        }
}

CSymbolDBLine::CSymbolDBLine()
    : CSymbolDB(int(SymbolLine::None), 66, NextPrimeAtLeast(112), int(SymbolLine::QUESMRK1))
{
}

QString CSymbolDBLine::GetListName(int value) const
{
    return s57::GetBuiltinName(SymbolLine(value));
}

void CSymbolDBLine::Build(const CPresLibBuffer& text, pmx::CProgressMonitor& monitor,
                          const CPointSymbolFinder& library)
{
    if (IsBuilt())
        return;
    const env::CContextScope scope(u"Building symbol table for Line features", u"", __FILE__, __LINE__);
    // Line styles call point symbols, which this table does not hold, so no resolving pass over
    // its own names follows as it does for points.
    Enter(ImportLineSymbols(text, monitor, library));
}

CSymbolDBArea::CSymbolDBArea()
    : CSymbolDB(int(SymbolArea::None), 35, NextPrimeAtLeast(50), int(SymbolArea::QUESMRK1))
{
}

QString CSymbolDBArea::GetListName(int value) const
{
    return s57::GetBuiltinName(SymbolArea(value));
}

void CSymbolDBArea::Build(const CPresLibBuffer& text, pmx::CProgressMonitor& monitor,
                          const CPointSymbolFinder& library)
{
    if (IsBuilt())
        return;
    const env::CContextScope scope(u"Building symbol table for Area features", u"", __FILE__, __LINE__);
    Enter(ImportAreaSymbols(text, monitor, library));
}
} // namespace s57
