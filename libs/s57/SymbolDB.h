#pragma once
// The presentation library's three symbol tables: point symbols, line styles and area patterns, each
// mapping a symbol's number to its compiled CSymbol and names to numbers. Numbers below the built-in
// list's size are the fixed names of SymbolNames.h, so common symbols have the same number in every
// library; further names get numbers of their own, after a small gap, while the table is built.

#include "s57/Symbol.h"
#include "s57/SymbolNames.h"

#include <QHash>
#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

namespace pmx
{
class CProgressMonitor;
}

namespace s57
{
class CPointSymbolFinder;
class CPresLibBuffer;

class CSymbolDB
{
public:
    virtual ~CSymbolDB();
    CSymbolDB(const CSymbolDB&) = delete;
    CSymbolDB& operator=(const CSymbolDB&) = delete;

    bool IsBuilt() const { return m_built; }
    // The name of a value: the built-in list below its size, the names read beyond it; empty otherwise.
    QString GetBuiltinName(int value) const;
    // The value of a name the table holds; with QUESMRK1's value for any other name when the table holds
    // QUESMRK1; GetNoSymbol() when neither.
    int FindValue(const QString& name) const;
    // The symbol of a value; QUESMRK1's symbol when the value has none; null when neither exists.
    const CSymbol* GetSymbol(int value) const;
    // The value that stands for no symbol: the size of the built-in list.
    int GetNoSymbol() const { return m_builtinCount; }
    std::size_t GetSymbolCount() const { return m_symbols.size(); }
    // Enters a symbol under a name the table does not hold yet, with the next free number (written to
    // value when given). False, with nothing entered, for a known name or no symbol.
    bool AddExtra(std::unique_ptr<CSymbol> symbol, const QString& name, int* value = nullptr);

protected:
    CSymbolDB(int builtinCount, int firstExtra, unsigned buckets, int questionMark);
    virtual QString GetListName(int value) const = 0;
    // Enters the symbols read, in text order: a later symbol of a built-in name replaces the earlier
    // one, while the first of an extra name stays.
    void Enter(std::vector<CSymbol> symbols);

    std::unordered_map<int, std::unique_ptr<CSymbol>> m_symbols;

private:
    const int m_builtinCount;
    const int m_questionMark;
    bool m_built = false;
    int m_nextValue;
    QHash<QString, int> m_names;
    std::unordered_map<int, QString> m_extraNames;
};

class CSymbolDBPoint : public CSymbolDB
{
public:
    CSymbolDBPoint();
    // Reads the text's point symbols once and resolves the symbols they call. Throws the reader's
    // errors, and "Error" when a called symbol is missing and the table has no QUESMRK1.
    void Build(const CPresLibBuffer& text, pmx::CProgressMonitor& monitor, const CPointSymbolFinder& library);

private:
    QString GetListName(int value) const override;
};

class CSymbolDBLine : public CSymbolDB
{
public:
    CSymbolDBLine();
    void Build(const CPresLibBuffer& text, pmx::CProgressMonitor& monitor, const CPointSymbolFinder& library);

private:
    QString GetListName(int value) const override;
};

class CSymbolDBArea : public CSymbolDB
{
public:
    CSymbolDBArea();
    void Build(const CPresLibBuffer& text, pmx::CProgressMonitor& monitor, const CPointSymbolFinder& library);

    // Makes origins at least as long as the table's pattern count (new elements value-initialised) and
    // lets phase(pattern, origins[value]) move the origin of every pattern whose value lies within it.
    template <class Origin, class Phase> void ComputePatternOrigins(std::vector<Origin>& origins, Phase phase) const
    {
        if (origins.size() < m_symbols.size())
            origins.resize(m_symbols.size());
        for (const auto& [value, symbol] : m_symbols)
            if (value >= 0 && std::size_t(value) < origins.size())
                phase(*symbol, origins[std::size_t(value)]);
    }

private:
    QString GetListName(int value) const override;
};
} // namespace s57
