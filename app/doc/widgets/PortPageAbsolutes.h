#pragma once
// The "Levels" page of a port's sheet: the port's tidal levels (HAT to LAT) named by its tide type, on
// the datum in use and in the user's height unit, under a note on the source of the predictions.

#include "doc/PredictorPage.h"

class QPlainTextEdit;

namespace hv
{
class CPortPageAbsolutes : public CPredictorPage
{
public:
    static constexpr int kTextId = 1000;

    explicit CPortPageAbsolutes(CPredictor* predictor);
    ~CPortPageAbsolutes() override;

    // One level's line: the label, a tab and the value (metres, before the datum offset) by the height
    // formatter, or the mean sea level's one.
    QString FormatLevel(const QString& label, double metres, bool msl) const;
    // The page's whole text.
    QString MakeText() const;
    // The note on the source of the predictions for the station's kind.
    static QString GetSourceNote(int kind);
    // The level's label for the tide type (1 semi-diurnal, 2 diurnal, else unknown); level 0 is HAT, 6 LAT.
    static QString GetLevelLabel(int level, int tideType);

    QPlainTextEdit* GetEdit() const { return m_text; }

    void RefreshFromModel() override;
    int GetPageIconId() const override { return 236; }

private:
    QPlainTextEdit* m_text;
};
} // namespace hv
