/*
 * Shows a station's note in a read-only text field. The constructor only builds and places the
 * field; font and text come with page initialisation, which asks the predictor for its station and
 * keeps a copy of the text beside the displayed one. Each later showing touches just the cursor,
 * not the text.
 */
#include "doc/widgets/FeaturePageNote.h"

#include "doc/Feature_Point.h"
#include "doc/Predictor.h"
#include "doc/widgets/PortPageParts.h"
#include "mfcx/widgets/DynamicDialog.h"

#include <QFontDatabase>
#include <QPlainTextEdit>

namespace hv
{
namespace
{
constexpr QSize kNoteTemplateSize(278, 194);
constexpr mfcx::SLayoutItem kNoteLayout[] = {{CFeaturePageNote::kTextId, 1, 1}};

// The system's fixed-pitch face at the size of the page's font, so the note keeps its columns and
// still matches the rest of the sheet.
QFont FixedFontLike(const QFont& pageFont)
{
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setStyleHint(QFont::Monospace);
    fixed.setFixedPitch(true);
    // Qt reports a pixel size of -1 for a font sized in points, and the reverse, so whichever size
    // the page font was given is carried over.
    if (pageFont.pixelSize() > 0)
        fixed.setPixelSize(pageFont.pixelSize());
    else if (pageFont.pointSizeF() > 0)
        fixed.setPointSizeF(pageFont.pointSizeF());
    return fixed;
}
} // namespace

CFeaturePageNote::CFeaturePageNote(CPredictor* predictor)
    : CPredictorPage(predictor, QStringLiteral("Notes")), m_text(new QPlainTextEdit(this))
{
    for (const mfcx::SLayoutItem& item : kNoteLayout)
        GetLayout().AddItem(item);
    PlaceControl(this, m_text, kTextId, {7, 7, 264, 180});
    m_text->setReadOnly(true);
    resize(mfcx::DialogUnitsToPixels(font(), kNoteTemplateSize));
}

CFeaturePageNote::~CFeaturePageNote() = default;

void CFeaturePageNote::OnInitPage()
{
    CPredictorPage::OnInitPage();
    ArrangeForTemplate(*this, kNoteTemplateSize);
    m_text->setFont(FixedFontLike(font()));
    const CFeature_Point* station = GetPredictor() ? GetPredictor()->GetFeature() : nullptr;
    // Without a predictor or a station the note is empty.
    m_noteText = station ? station->GetNotePageText(QStringLiteral("\r\n")) : QString();
    m_text->setPlainText(m_noteText);
}

void CFeaturePageNote::showEvent(QShowEvent* event)
{
    CPredictorPage::showEvent(event);
    // textCursor() returns a copy, so the cleared cursor has to be set back to take effect.
    QTextCursor cursor = m_text->textCursor();
    cursor.clearSelection();
    m_text->setTextCursor(cursor);
    m_text->ensureCursorVisible();
}
} // namespace hv
