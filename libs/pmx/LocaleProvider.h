#pragma once
// Where locale settings come from. Number, date and time texts shown to the user ask the current
// provider, item by item, in the text forms of the Windows locale database: numbers as decimal text
// ("2"), digit grouping as "3;0", date and time pictures in the d/M/y/H/h/m/s/tt letters, names as
// plain text. The system provider reads the user's locale through QLocale; tests install a fixed one so
// that their expected texts never depend on the machine.
//
// A formatter that needs another setting adds its item constant (win/Types.h) and teaches the providers
// to answer it; the interface itself stays one call.

#include "win/Types.h"

#include <QLocale>
#include <QString>

#include <map>
#include <memory>

namespace pmx
{
class ILocaleProvider
{
public:
    virtual ~ILocaleProvider() = default;

    // The locale's text for one item; empty when the locale has no such item.
    virtual QString GetLocaleInfo(LCID locale, LCTYPE item) const = 0;
};

// The user's locale as QLocale::system() reports it; LOCALE_INVARIANT gives the C locale.
class CSystemLocaleProvider : public ILocaleProvider
{
public:
    QString GetLocaleInfo(LCID locale, LCTYPE item) const override;

    // The answer for one item from a given QLocale (the provider's work, open for tests).
    static QString GetLocaleInfo(const QLocale& qlocale, LCTYPE item);

    // A QLocale date or time format in the picture letters of the Windows locale database.
    static QString ToWindowsPicture(const QString& qtFormat);
};

// A locale held as a table of item texts, whatever locale identifier is asked for.
class CFixedLocaleProvider : public ILocaleProvider
{
public:
    CFixedLocaleProvider() = default;
    explicit CFixedLocaleProvider(std::map<LCTYPE, QString> items) : m_items(std::move(items)) {}

    QString GetLocaleInfo(LCID locale, LCTYPE item) const override;
    void SetItem(LCTYPE item, const QString& text) { m_items[item] = text; }

    // A decimal point, comma grouping, "M/d/yyyy", 12-hour time, Sunday first.
    static CFixedLocaleProvider EnglishUS();
    // A decimal comma, point grouping, "dd.MM.yyyy", 24-hour time, Monday first.
    static CFixedLocaleProvider GermanDE();

private:
    std::map<LCTYPE, QString> m_items;
};

// The process-wide provider; the system provider until another is set.
std::shared_ptr<const ILocaleProvider> GetLocaleProvider();

// Installs a provider (nullptr: the system provider again) and returns the one it replaces.
std::shared_ptr<const ILocaleProvider> SetLocaleProvider(std::shared_ptr<const ILocaleProvider> provider);

// Installs a provider for the life of the scope and puts the previous one back afterwards.
class CScopedLocaleProvider
{
public:
    explicit CScopedLocaleProvider(std::shared_ptr<const ILocaleProvider> provider)
        : m_previous(SetLocaleProvider(std::move(provider)))
    {
    }
    explicit CScopedLocaleProvider(const CFixedLocaleProvider& provider)
        : CScopedLocaleProvider(std::make_shared<CFixedLocaleProvider>(provider))
    {
    }
    ~CScopedLocaleProvider() { SetLocaleProvider(std::move(m_previous)); }

    CScopedLocaleProvider(const CScopedLocaleProvider&) = delete;
    CScopedLocaleProvider& operator=(const CScopedLocaleProvider&) = delete;

private:
    std::shared_ptr<const ILocaleProvider> m_previous;
};

// One locale item through the current provider; empty when the locale has no such item.
QString GetLocaleInfoText(LCID locale, LCTYPE item);
} // namespace pmx
