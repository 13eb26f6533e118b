#pragma once
// The "3rd of 12 found" text of a found-count pane.

#include <QString>

namespace pmx
{
class COrdinalNumeral
{
public:
    explicit COrdinalNumeral(int count) : m_count(count) {}
    virtual ~COrdinalNumeral() = default;

    // The three parts of GetParts joined: "3rd of 12 found", "Last of 12 found", "None found" ...
    QString GetText(int index) const;

    // The number ("3", "Last", or the whole text when there is no position), its suffix and the rest
    // (" of 12 found"). True only when the number is a position, so that the suffix means something.
    // Parts that do not apply are left as they were.
    bool GetParts(QString& number, QString& suffix, QString& rest, int index) const;

private:
    int m_count;
};
} // namespace pmx
