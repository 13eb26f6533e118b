#pragma once
// Tick-label formatters: a number to the text shown beside its tick mark.

#include <QString>

#include <utility>

namespace graph
{
class CFormatReal
{
public:
    virtual ~CFormatReal() = default;
    virtual QString Format(double value) const = 0;
};

// A printf format for one double ("%.6g"). Written without the locale, as the labels always were: a
// decimal point whatever the user's number settings.
class CFormatRealSimple : public CFormatReal
{
public:
    explicit CFormatRealSimple(QString format) : m_format(std::move(format)) {}
    QString Format(double value) const override;
    const QString& GetFormat() const { return m_format; }

private:
    QString m_format;
};

// The default label format for that many significant digits: "%.<digits>g".
QString MakeLabelFormat(int digits);
} // namespace graph
