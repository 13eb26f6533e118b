#pragma once
// The description of one field in the data descriptive record: its structure and type codes, whether it
// repeats, whether it holds two-byte text, and a subfield description per label with its format.

#include "iso8211/Iso8211.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace iso8211
{
class CDataDescriptiveSubfield
{
public:
    // Throws win::CInvalidArgException for a b or B binary form shorter than three characters.
    CDataDescriptiveSubfield(std::string format, int index, bool twoByte);
    virtual ~CDataDescriptiveSubfield() = default;

    const std::string& GetFormat() const { return m_format; }
    int GetIndex() const { return m_index; }
    // Width in bytes; 0 for a delimited subfield, whose value ends at a unit or field terminator.
    std::uint32_t GetWidth() const { return m_width; }
    SubfieldType GetType() const { return m_type; }

    // The n of "A(n)" from the third character on, directly followed by ')'; 0 when there is none.
    static std::uint32_t ParseWidth(std::string_view format);
    static SubfieldType TypeOf(std::string_view format, bool twoByte);
    static std::uint32_t WidthOf(std::string_view format, bool twoByte);

private:
    std::string m_format;
    int m_index;
    SubfieldType m_type;
    std::uint32_t m_width;
};

class CDataDescriptiveField
{
public:
    virtual ~CDataDescriptiveField() = default;

    // Reads a DDR field: field controls, name, array descriptor and format controls. False when the
    // field can't be read. A field whose formats don't match its labels is still read, without
    // subfields. Throws as CDataDescriptiveSubfield does.
    bool Parse(Bytes field, std::uint32_t fieldControlLength, char inlineCodeExtension);

    const CDataDescriptiveSubfield* FindSubfield(std::string_view label) const
    {
        const std::ptrdiff_t index = FindSubfieldIndex(label);
        return index >= 0 ? m_subfields[static_cast<std::size_t>(index)].get() : nullptr;
    }
    // A label as one number: PackText's, and for the empty label (a field of one unnamed subfield) one
    // that no text packs to, so that only labels longer than 7 bytes have key 0.
    static std::uint64_t LabelKey(std::string_view label)
    {
        const std::uint64_t key = PackText(label);
        return key != 0 || !label.empty() ? key : std::uint64_t(1) << 63;
    }
    // The index in the group of the subfield FindSubfield finds, or -1.
    std::ptrdiff_t FindSubfieldIndex(std::string_view label) const
    {
        // Readers mostly ask for the labels of a group in order: the last label again, or the next one. A
        // label that stands twice is left to the search, which finds its last place.
        const std::uint64_t key = LabelKey(label);
        if (key != 0 && m_lastValid)
        {
            const SPlace& last = m_places[m_lastSubfield];
            if (last.key == key)
                return static_cast<std::ptrdiff_t>(m_lastSubfield);
            const std::size_t next = last.next;
            if (!m_duplicateLabels && m_places[next].key == key)
            {
                m_lastSubfield = next;
                return static_cast<std::ptrdiff_t>(next);
            }
        }
        return SearchSubfield(label, key);
    }
    bool GetSubfieldIndex(std::string_view label, int& index) const;
    SubfieldType GetSubfieldType(std::string_view label) const;

    // One width per subfield in group order.
    const std::vector<std::uint32_t>& GetWidths() const { return m_widths; }
    // One type per subfield in group order, and whether none of them is unsupported.
    const std::vector<SubfieldType>& GetTypes() const { return m_types; }
    bool AreAllSubfieldsSupported() const { return m_allSupported; }
    // Width and type of subfield i side by side, read together for each subfield a cursor steps over.
    struct SShape
    {
        std::uint32_t width = 0;
        SubfieldType type = eUnsupported;
    };
    const std::vector<SShape>& GetShapes() const { return m_shapes; }
    // The sum of the widths when every subfield is of fixed width, else 0.
    std::uint64_t GetFixedGroupWidth() const { return m_fixedGroupWidth; }
    // With every subfield of fixed width: where subfield i starts within its group.
    std::uint64_t GetFixedOffset(std::size_t index) const { return m_places[index].offset; }
    // What the readers of every subfield need of subfield i, in one place: its label as LabelKey gives
    // it, its width and type, and its offset in the group when every subfield is of fixed width.
    struct SPlace
    {
        std::uint64_t key = 0;
        std::uint64_t offset = 0;
        std::uint32_t width = 0;
        SubfieldType type = eUnsupported;
        std::uint32_t next = 0; // the index of the subfield after it, 0 after the last
    };
    const SPlace& GetPlace(std::size_t index) const { return m_places[index]; }
    // No label stands twice and every label packs into a key, so that a label's key names its place.
    bool HasDistinctLabelKeys() const { return m_distinctLabelKeys; }
    std::size_t GetSubfieldCount() const { return m_subfields.size(); }
    const CDataDescriptiveSubfield& GetSubfield(std::size_t index) const { return *m_subfields[index]; }
    bool IsRepeating() const { return m_repeating; }
    bool IsTwoByte() const { return m_twoByte; }
    int GetDataStructureCode() const { return m_structureCode; }
    int GetDataTypeCode() const { return m_typeCode; }
    const std::string& GetName() const { return m_name; }
    QString GetNameText() const { return DecodeText(m_name); }
    // The array descriptor after the arc rewrite, without its leading '*'.
    const std::string& GetDescriptor() const { return m_descriptor; }
    const std::string& GetFormatControls() const { return m_formatControls; }
    const std::string& GetEscapeSequence() const { return m_escape; }
    const std::vector<std::string>& GetLabels() const { return m_labels; }

    // The formats of format controls such as "(b11,2b24,A(3),3A)": b11, b24, b24, A(3), A, A, A. Stops
    // once more than `limit` formats are gathered, since the caller needs no more than one per label.
    static std::vector<std::string> ParseFormatControls(std::string_view text, std::size_t limit);

private:
    // key: LabelKey(label), or 0 to compare the label as text. The index, or -1.
    std::ptrdiff_t SearchSubfield(std::string_view label, std::uint64_t key) const;

    std::vector<std::uint32_t> m_widths;
    std::vector<SubfieldType> m_types;
    std::vector<SShape> m_shapes;
    bool m_allSupported = true;
    std::vector<SPlace> m_places; // one per subfield
    std::uint64_t m_fixedGroupWidth = 0;
    int m_structureCode = 0;
    int m_typeCode = 0;
    bool m_repeating = false;
    bool m_twoByte = false;
    std::vector<std::unique_ptr<CDataDescriptiveSubfield>> m_subfields; // in group order
    std::vector<std::string> m_labels;
    std::string m_name;
    std::string m_descriptor;
    std::string m_formatControls;
    std::string m_escape = "   ";
    // The last subfield found, by index; used only when it holds one.
    mutable std::size_t m_lastSubfield = 0;
    mutable bool m_lastValid = false;
    bool m_duplicateLabels = false;
    bool m_distinctLabelKeys = false;
};
} // namespace iso8211
