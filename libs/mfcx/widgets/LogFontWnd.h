#pragma once
// A label that shows its text in a font given as a description, in that description's display-palette
// colour, and shortens the text with "..." so that it always fits its width: at the end, or for a path
// in the middle (keeping the file name and as many of the last folders as fit). The full text survives
// every shortening; the shown text is fitted again whenever the text, the size or the font changes.
//
// CBigBoldFontWnd is the dialog title: its own font made bold and as high as the label.

#include "mfcx/widgets/LogFont.h"
#include "mfcx/widgets/WindowFacts.h"
#include "mfcx/widgets/XFont.h"

#include "pmx/DisplayPalette.h"

#include <QLabel>

namespace mfcx
{
class CLogFontWnd : public QLabel,
                    public IWindowText,
                    public pmx::CInterestObserver<pmx::CInterestSubject_DisplayPaletteInterface>
{
public:
    enum EFitMode
    {
        fitNone = 0,
        fitEnd = 1,
        fitPath = 2,
    };

    // fixedPalette: the colour always comes from palette 1 instead of the current display palette.
    CLogFontWnd(int fitMode, int fixedPalette, QWidget* parent = nullptr);
    ~CLogFontWnd() override;

    // Takes the shared font of the description and its colour, then fits the text again.
    virtual void SetLogFont(const CLogFont& logFont);

    // Adopts the label's current text as the full text and starts following the display palette. Runs
    // by itself when the label first shows; a dialog may call it earlier, once its layout is final.
    virtual void PreSubclassWindow();

    // A text equal to the shown one is stored as it is (the full text stays); any other becomes the
    // full text and is fitted.
    void SetWindowText(const QString& text) override;
    QString GetWindowText() const override { return text(); }
    const QString& GetFullText() const { return m_full; }

    void OnInterestChanged(void* hint) override;

    // Any width will do: the text is shortened to it, so a layout may narrow the label freely.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Refit();
    QString FitEnd(const QString& text, int width) const;
    QString FitPath(const QString& text, int width) const;
    void ApplyColour();

    CXFont m_font;
    QString m_shown;
    QString m_full;
    int m_colour = 0;
    int m_fitMode;
    bool m_fixedPalette;
    bool m_subclassed = false;
};

class CBigBoldFontWnd : public CLogFontWnd
{
public:
    explicit CBigBoldFontWnd(QWidget* parent = nullptr) : CLogFontWnd(fitEnd, 1, parent) {}

    // The label's font, bold, as high as the label, proportional sans-serif, at proof quality.
    void PreSubclassWindow() override;
};
} // namespace mfcx
