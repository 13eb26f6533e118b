#pragma once
// The object-class and attribute catalogue: codes, acronyms, names, value types and value meanings of
// the S-57 Edition 3.1, Inland ENC, AML and Port ENC catalogues and of this program's own extension
// classes and attributes. Built on first use and read-only afterwards, apart from
// RegisterExtendedAttribute, which must not run beside readers.

#include "iso8211/Iso8211.h"

#include <QString>

#include <cstdint>
#include <set>

namespace s57
{
class CListValue;

// 0 means no code.
using ObjectCode = std::int32_t;
using AttributeCode = std::int32_t;

// Value types of attributes, as GetAttributeType returns them.
enum AttributeType : int
{
    eEnumerated = 0,  // E
    eList = 1,        // L
    eFloat = 2,       // F
    eInteger = 3,     // I
    eCodedString = 4, // A
    eFreeText = 5,    // S
    eNoRow = 6        // a code without a catalogue row, extension attributes included
};

class CObjectClass
{
public:
    constexpr CObjectClass() = default;
    constexpr explicit CObjectClass(ObjectCode code) : m_code(code) {}
    // The code of the acronym, matched exactly (case and blanks count); 0 when unknown.
    explicit CObjectClass(const QString& acronym);

    constexpr ObjectCode GetCode() const { return m_code; }
    // A catalogue row or an extension entry.
    bool IsKnown() const;
    // Whether the class belongs to the product's catalogue (product codes as GetProductShortName's).
    bool IsInProduct(int product) const;

private:
    ObjectCode m_code = 0;
};

class CAttribute
{
public:
    constexpr CAttribute() = default;
    constexpr explicit CAttribute(AttributeCode code) : m_code(code) {}
    // The code of the acronym, matched exactly; 0 when unknown, empty or starting with a digit.
    explicit CAttribute(const QString& acronym);

    constexpr AttributeCode GetCode() const { return m_code; }

private:
    AttributeCode m_code = 0;
};

// Empty for an unknown code.
QString GetObjectClassAcronym(ObjectCode code);
QString GetObjectClassName(ObjectCode code);
// The attribute codes of set 0 (A), 1 (B) or 2 (C) over the S-57, AML and Inland ENC lists of the class.
// False, with out empty, for a class without a catalogue row or another set number.
bool GetObjectClassAttributes(ObjectCode code, std::set<int>& out, int attributeSet);

// Empty for an unknown code.
QString GetAttributeAcronym(AttributeCode code);
QString GetAttributeName(AttributeCode code);
// AttributeType; eNoRow for extension attributes and unknown codes.
int GetAttributeType(AttributeCode code);

// The meaning of one value; an extension attribute's value as a grouped number in the user's locale;
// "<unknown enum value N>" otherwise.
QString GetEnumValueText(AttributeCode code, int value);
// The meanings of the list's values joined by blanks; "<unknown list value>" for an unknown code.
QString GetListValueText(AttributeCode code, const CListValue& list);

// Human text of a raw attribute value. eDataValid with the text; eSubfieldEmpty for an empty value;
// eBadNumber for an enumerated value or date that does not parse; eSubfieldNotFound for a value the
// tables do not name (a list keeps the meanings found); eFieldDataProblem for an unknown code. out is
// left as it was where no text is made.
iso8211::AccessStatus FormatAttributeValue(AttributeCode code, const QString& value, QString& out);
// The coded-string (type A) part of it: dates, agencies, countries, source indications and the like.
iso8211::AccessStatus FormatCodedStringValue(AttributeCode code, const QString& value, QString& out);

// Adds an extension attribute. False, changing nothing, when the acronym or code is already taken.
bool RegisterExtendedAttribute(AttributeCode code, const QString& acronym, const QString& title);
} // namespace s57
