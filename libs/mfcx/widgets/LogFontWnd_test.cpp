/*
 * Exercises the fitting label and the bold title with real font metrics. The first group sets a
 * known font and width and checks both the shown and the full text, for labels never shown as well
 * as for labels resized while visible. The second group checks that the title derives its font
 * from its own height and that setting this font first does not lose the full text. Expected
 * strings depend on the kit's test font, so changing its family or size shifts the widths at which
 * steps occur.
 */
#include "mfcx/widgets/LogFontWnd.h"

#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/WidgetTest.h"

#include <QFontMetrics>
#include <QVBoxLayout>

using namespace mfcx;

namespace
{
class FittedText : public zvtest::WidgetTest
{
protected:
    // A label of the fit mode in the kit's font, at a width.
    static void Fit(CLogFontWnd& label, int width)
    {
        // A fixed family and pixel size keep the expected cuts independent of the desktop's font.
        // The label is not yet shown here, so the resize does not refit; the SetWindowText that
        // follows does.
        QFont font(QString::fromLatin1(zvtest::kTestFontFamily));
        font.setPixelSize(zvtest::kTestFontPixels);
        label.SetLogFont(CLogFont(&font));
        label.resize(width, 20);
    }
    static int Width(const CLogFontWnd& label, const QString& text)
    {
        // Measures with the label's own font, as Refit does.
        return QFontMetrics(label.font()).horizontalAdvance(text);
    }
};

TEST_F(FittedText, EndAndPathEllipsisAtThreeWidths)
{
    struct SCase
    {
        int mode;
        const char* text;
        int width;
        const char* shown;
    };
    // The widths are chosen so that successive fitting steps appear. For the tides path, 220 and
    // 180 lose folders from the front, 100 leaves the bare title, and 60 cuts the title itself
    // from the left. The C: rows show that an unshortened path stays untouched, while a shortened
    // one is rebuilt from its parts with forward slashes and without the drive.
    const SCase cases[] = {
        {CLogFontWnd::fitEnd, "Southampton, Dock Head", 400, "Southampton, Dock Head"},
        {CLogFontWnd::fitEnd, "Southampton, Dock Head", 100, "Southampton,..."},
        {CLogFontWnd::fitEnd, "Southampton, Dock Head", 20, "S..."},
        {CLogFontWnd::fitPath, "C:\\aaaa\\bbbb\\cccc\\file.txt", 300, "C:\\aaaa\\bbbb\\cccc\\file.txt"},
        {CLogFontWnd::fitPath, "C:\\aaaa\\bbbb\\cccc\\file.txt", 130, "/.../bbbb/cccc/file.txt"},
        // With no drive the title-and-extension step never applies: the folders go, then the extension.
        {CLogFontWnd::fitPath, "/home/pilot/tides/stations/Southampton.tcd", 220,
         "/.../tides/stations/Southampton.tcd"},
        {CLogFontWnd::fitPath, "/home/pilot/tides/stations/Southampton.tcd", 180,
         "/.../stations/Southampton.tcd"},
        {CLogFontWnd::fitPath, "/home/pilot/tides/stations/Southampton.tcd", 100, "Southampton"},
        {CLogFontWnd::fitPath, "/home/pilot/tides/stations/Southampton.tcd", 60, "ampton..."},
        {CLogFontWnd::fitNone, "Southampton, Dock Head", 20, "Southampton, Dock Head"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.width));
        CLogFontWnd label(c.mode, 0);
        Fit(label, c.width);
        SetWindowText(&label, QString::fromUtf8(c.text));
        EXPECT_EQ(label.text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(label.GetFullText(), QString::fromUtf8(c.text));
        // Results of one character plus dots, like "S...", have length 4 and are left out: that
        // character is kept even when the width is too small for it. Labels with fitNone are not
        // shortened at all.
        if (c.mode != CLogFontWnd::fitNone && label.text().size() > 4)
        {
            EXPECT_LE(Width(label, label.text()), c.width) << "a shortened text fits";
        }
    }
}

TEST_F(FittedText, FullTextSurvivesShorteningAndComesBackWhenWider)
{
    CLogFontWnd label(CLogFontWnd::fitEnd, 0);
    Fit(label, 60);
    // Showing first adopts the empty text, so the resizes below refit straight away.
    label.show();
    SetWindowText(&label, QStringLiteral("Portsmouth Harbour"));
    const QString shortened = label.text();
    EXPECT_TRUE(shortened.endsWith(QStringLiteral("...")));
    label.resize(300, 20);
    EXPECT_EQ(label.text(), QStringLiteral("Portsmouth Harbour"));

    // The shown text set again is stored as it is and leaves the full text alone.
    label.resize(60, 20);
    // The label already shows this text after the resize. Had it been taken as new, the full text
    // would now be the shortened one and the name lost.
    SetWindowText(&label, shortened);
    EXPECT_EQ(label.text(), shortened);
    EXPECT_EQ(label.GetFullText(), QStringLiteral("Portsmouth Harbour"));
}

TEST_F(FittedText, ShowingTheLabelAdoptsItsTextOnce)
{
    CLogFontWnd label(CLogFontWnd::fitEnd, 0);
    // QLabel::setText bypasses the fitting, so the full text stays unset until the first show
    // adopts it.
    label.setText(QStringLiteral("Set before the label lived"));
    label.resize(400, 20);
    label.show();
    EXPECT_EQ(label.GetFullText(), QStringLiteral("Set before the label lived"));
}

TEST_F(FittedText, LayoutMayNarrowTheLabelBelowItsText)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new CLogFontWnd(CLogFontWnd::fitPath, 0);
    layout->addWidget(label);
    // The path is far longer than 200 pixels. With QLabel's own minimum width the layout would
    // widen the window to hold it; the label's minimum width of 0 lets the window stay narrow.
    label->setText(QStringLiteral("/home/pilot/tides/stations/europe/england/Southampton.tcd"));
    window.resize(200, 40);
    window.show();
    EXPECT_LE(label->width(), 200);
    // The leading "/.../" shows that folders were dropped, so the label was fitted to the width
    // the layout gave it.
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("/.../"))) << label->text().toStdString();
}

class BigBoldTitle : public zvtest::WidgetTest
{
};

TEST_F(BigBoldTitle, FontIsTheLabelsOwnMadeBoldAndAsHighAsTheLabel)
{
    CBigBoldFontWnd title;
    title.resize(300, 24);
    // Copied before the call, which replaces the label's font.
    const QFont own = title.font();
    title.PreSubclassWindow();

    CLogFont expected(&own, 0);
    expected.m_logFont.lfHeight = 24;
    expected.SetBold(true);
    expected.SetPitchAndFamily(VARIABLE_PITCH | FF_SWISS);
    expected.SetQuality(PROOF_QUALITY);
    // Fonts are shared by description. If the title holds exactly the expected one, creating it
    // again adds no cache entry; a difference in any field that counts would raise the number.
    const std::size_t before = CXFont::GetCacheSize();
    CXFont same;
    same.CreateFontIndirect(expected.m_logFont);
    EXPECT_EQ(CXFont::GetCacheSize(), before) << "the title holds the font of exactly this description";
    EXPECT_TRUE(title.font().bold());
    // The line has to fit the 24 pixels of the label without falling far below them.
    EXPECT_LE(QFontMetrics(title.font()).height(), 24);
    EXPECT_GE(QFontMetrics(title.font()).height(), 20);
}

TEST_F(BigBoldTitle, LongTitleShortenedAtFirstComesBackWhenWidened)
{
    CBigBoldFontWnd title;
    title.setText(QStringLiteral("Tidal predictions for Southampton"));
    title.resize(120, 24);
    title.show();
    EXPECT_TRUE(title.text().endsWith(QStringLiteral("...")));
    // The title is shortened while its font is being set, before the base class adopts the text.
    // The full text must still be the original and not the version ending in dots.
    EXPECT_EQ(title.GetFullText(), QStringLiteral("Tidal predictions for Southampton"));
    // The height stays at 24, so only the width decides how much of the text is shown.
    title.resize(1000, 24);
    EXPECT_EQ(title.text(), QStringLiteral("Tidal predictions for Southampton"));
}

TEST_F(BigBoldTitle, LooksAsTheGolden)
{
    QWidget dialog;
    // A filled background and an explicit palette settle what lies behind the text in the compared
    // image.
    dialog.setAutoFillBackground(true);
    dialog.setPalette(QPalette(Qt::white));
    auto* layout = new QVBoxLayout(&dialog);
    auto* title = new CBigBoldFontWnd(&dialog);
    title->setText(QStringLiteral("Tidal predictions for Southampton, Dock Head"));
    title->setFixedSize(260, 28);
    layout->addWidget(title);
    dialog.resize(280, 48);
    dialog.show();
    // Confirms the shortening separately, so a failure there is not mistaken for a mere difference
    // in pixels.
    EXPECT_TRUE(title->text().endsWith(QStringLiteral("...")));
    EXPECT_TRUE(zvtest::MatchesGolden(dialog.grab().toImage(),
                                      QStringLiteral("libs/mfcx/widgets/golden/BigBoldTitle.png")));
}
} // namespace
