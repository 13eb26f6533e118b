#pragma once
// The "Notes" page of a station's sheet: the note text of the station's data record in a fixed-pitch
// font, read once when the page is made (the predictor adds the page only for a station with a note).

#include "doc/PredictorPage.h"

class QPlainTextEdit;

namespace hv
{
class CFeaturePageNote : public CPredictorPage
{
public:
    static constexpr int kTextId = 1053;

    explicit CFeaturePageNote(CPredictor* predictor);
    ~CFeaturePageNote() override;

    void OnInitPage() override;
    int GetPageIconId() const override { return 209; }

    QPlainTextEdit* GetEdit() const { return m_text; }
    const QString& GetNoteText() const { return m_noteText; }

protected:
    // Each time the page comes up nothing is selected and the caret is in view.
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* m_text;
    QString m_noteText;
};
} // namespace hv
