#pragma once
// What the port pages share: controls placed in dialog units of the page's font, the page laid out for
// its template's size, a footer fitted to its text while the anchored layout keeps track, and the
// texts that come from the station.

#include <QRect>
#include <QSize>
#include <QString>

#include <set>

class QLabel;
class QWidget;

namespace mfcx
{
class CXPropPage;
}

namespace hv
{
class CPredictor;
class CPredictorPort;

// Gives the control the id and the place of the rectangle (x, y, cx, cy in dialog units) on the page.
void PlaceControl(QWidget* page, QWidget* control, int id, const QRect& dialogUnits);
// A word-wrapped static of the page at the place.
QLabel* MakeStatic(QWidget* page, int id, const QString& text, const QRect& dialogUnits);

// The controls were placed for the template's size: when the page already has another size they move
// by their anchors to it, so the page's layout starts from where they stand.
void ArrangeForTemplate(mfcx::CXPropPage& page, const QSize& dialogUnits);

// FitStaticTextHeight on the page's static with the neighbour, and the anchored layout told of both
// (the static's top moves, the neighbour's bottom follows); the listed controls' bottoms (grow) or
// whole rectangles (move) go up by the same change. Answers the change.
int FitFooter(mfcx::CXPropPage& page, const QString& text, QLabel* footer, QWidget* neighbour, int minimum,
              const std::set<int>& grow = {}, const std::set<int>& move = {});

// The port's predictor behind a page's predictor; null for any other.
CPredictorPort* AsPort(CPredictor* predictor);
// The height in the current unit's height formatter (without the application's formats, metres).
QString FormatHeight(double metres);
// The station's notes, lines separated by "\r\n"; empty without a station.
QString GetStationNotes(const CPredictor* predictor);
} // namespace hv
