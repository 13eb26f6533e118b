#pragma once
// Writing XML: a small tree of elements built in memory and written in one pass with a fixed
// two-space indentation, then encoded to bytes.

#include <QString>

#include <ostream>
#include <utility>
#include <vector>

namespace xml
{
class CElement
{
public:
    explicit CElement(const QString& name) : m_name(name) {}
    CElement(const QString& name, const QString& text) : m_text(text), m_name(name) {}
    CElement(const QString& name, const QString& text, std::pair<QString, QString> attribute)
        : m_text(text), m_attributes{std::move(attribute)}, m_name(name)
    {
    }

    CElement& AddChild(const CElement& child)
    {
        m_children.push_back(child);
        return *this;
    }
    // Takes the child's subtree over rather than copying it.
    CElement& AddChild(CElement&& child)
    {
        m_children.push_back(std::move(child));
        return *this;
    }
    CElement& AddAttribute(const QString& name, const QString& value)
    {
        m_attributes.emplace_back(name, value);
        return *this;
    }
    CElement& AddComment(const QString& comment)
    {
        m_comments.push_back(comment);
        return *this;
    }
    void SetText(const QString& text) { m_text = text; }
    // Written in place of the whole element when not empty.
    void SetRaw(const QString& raw) { m_raw = raw; }

    const QString& GetName() const { return m_name; }
    const QString& GetText() const { return m_text; }
    const std::vector<std::pair<QString, QString>>& GetAttributes() const { return m_attributes; }
    const std::vector<QString>& GetComments() const { return m_comments; }
    const std::vector<CElement>& GetChildren() const { return m_children; }
    const QString& GetRaw() const { return m_raw; }

private:
    QString m_text;
    std::vector<std::pair<QString, QString>> m_attributes;
    std::vector<QString> m_comments;
    std::vector<CElement> m_children;
    QString m_name;
    QString m_raw;
};

QString FormatInt(int value);
// Fixed notation with the given decimals, then trailing zeros of the fraction (and a bare point) removed.
QString FormatDouble(double value, int precision);
QString FormatText(const char16_t* text);

// Markup characters, line ends and tabs as character references; quotes too in attribute values.
QString Escape(QString text, bool attribute);

// Writes the element and its subtree at the stream's current indentation. An element with no
// attributes, no text and no children is left out.
std::wostream& WriteElement(std::wostream& out, const CElement& element);
inline std::wostream& operator<<(std::wostream& out, const CElement& element)
{
    return WriteElement(out, element);
}

class COutputDocument
{
public:
    enum EEncoding
    {
        utf8 = 0,
        utf7 = 1,
        utf16 = 2
    };

    COutputDocument(const CElement* root, int encoding = utf8) : m_encoding(encoding), m_root(root) {}

    // Writes the declaration and the tree as encoded bytes; UTF-16 cannot go to a byte stream and is
    // refused with env::CExceptionUser before anything is written.
    static std::ostream& Output(std::ostream& bytes, const COutputDocument& document);

private:
    int m_encoding;
    const CElement* m_root;
};
} // namespace xml
