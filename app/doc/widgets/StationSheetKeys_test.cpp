// A port's whole sheet over a bundled sample station and the real prediction server: the keys of the
// sheet's accelerators reach their commands from whichever control of the page has the focus. Print is
// the page's own; the others go to the sheet's owner, which stands in for the main window here.
#include "doc/Feature_Point.h"
#include "doc/Interests.h"
#include "doc/Predictor.h"
#include "doc/PropSheet.h"
#include "doc/widgets/PortPageExtreme.h"
#include "doc/widgets/PortPageGraph.h"
#include "doc/widgets/PredictorPages.h"
#include "doc/widgets/SampleStationTesting.h"
#include "env/Boundary.h"
#include "mfcx/widgets/CmdTarget.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "mfcx/widgets/PrinterSettings.h"
#include "testing/ScopedEnv.h"
#include "testing/widgets/PdfPrinting.h"
#include "testing/widgets/ScriptedInteraction.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{
// The sheet's owner: records the commands of the keys that are not the page's.
class COwner : public QWidget, public mfcx::CCmdTarget
{
public:
    // One handler serves the six ids and notes the id it is called with, so the list shows which
    // commands arrived, how often and in what order.
    COwner()
    {
        for (const int id : {57670, 57669, 32773, 32864, 32865, 32861})
            OnCommand(id, [this](int command) { commands.push_back(command); });
    }
    std::vector<int> commands;
};

// Opens sheets under fixed conditions: time zone mode 0, the sample's prediction time, the station
// pages installed and a temporary folder as the default printer. The mode, the time and the
// reporter are shared by the whole program, so the old values are kept and put back.
class StationSheetKeys : public zvtest::SampleStations
{
protected:
    void SetUp() override
    {
        SampleStations::SetUp();
        m_mode = hv::GetTimeZoneMode();
        m_shown = hv::GetPredictionTime();
        // Mode and time are set before a sheet is opened, so that its pages start from them rather
        // than from what an earlier test left.
        hv::SetTimeZoneMode(0, nullptr);
        hv::SetPredictionTime(m_time, nullptr);
        hv::InstallStationPages(nullptr);
        {
            zvtest::CScopedEnv hook("ZELVANE_PRINT_TO_PDF", QFile::encodeName(m_folder.path()).constData());
            mfcx::CPrinterSettings::Get().Reset();
        }
        m_previous =
            env::SetReporter([this](const env::SProblem& problem) { m_problems.push_back(problem); });
    }
    // Undoes SetUp in reverse order, with the base class last. The reporter goes first, since it
    // captures this fixture.
    void TearDown() override
    {
        env::SetReporter(m_previous);
        hv::SetStationPageMakers({});
        hv::SetPredictionTime(m_shown, nullptr);
        hv::SetTimeZoneMode(m_mode, nullptr);
        SampleStations::TearDown();
    }

    // A printed page shows as one more file, so the test compares this count before and after the
    // key.
    int Pdfs() const { return int(QDir(m_folder.path()).entryList({u"*.pdf"_s}, QDir::Files).size()); }

    zvtest::CScriptedInteraction m_interaction;
    QTemporaryDir m_folder;
    zvtest::CScopedPdfPrinter m_restore{QString()};
    env::Reporter m_previous;
    std::vector<env::SProblem> m_problems;
    int m_mode = 0;
    pvc::CDateTime m_shown;
};

TEST_F(StationSheetKeys, EveryKeyOfTheSheetReachesItsCommandFromEveryControlOfTheGraphAndHwlwPages)
{
    hv::CFeature_Point* station =
        Find<hv::CFeature_Port_Harmonic>(Load(14), [](hv::CFeature_Point&) { return true; });
    ASSERT_NE(station, nullptr);
    hv::CPredictor* predictor = station->GetPredictor();
    ASSERT_NE(predictor, nullptr);
    COwner owner;
    owner.resize(300, 200);
    owner.show();
    ASSERT_TRUE(predictor->OpenPropertySheet(&owner, false));
    hv::CPropSheet* sheet = predictor->GetPropertySheet();
    ASSERT_NE(sheet, nullptr);
    sheet->activateWindow();
    // Keyboard focus belongs to the active window; without this wait, QApplication::focusWidget()
    // could still be null when the controls are tried.
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));

    const struct
    {
        QKeyCombination key;
        int command;
    } ownerKeys[] = {{Qt::CTRL | Qt::Key_F1, 57670},       {Qt::SHIFT | Qt::Key_F1, 57669},
                     {QKeyCombination(Qt::Key_F2), 32773}, {QKeyCombination(Qt::Key_F3), 32864},
                     {Qt::CTRL | Qt::Key_F3, 32865},       {QKeyCombination(Qt::Key_F7), 32861}};
    int pagesTried = 0;
    for (int index = 0; index < sheet->GetPageCount(); ++index)
    {
        mfcx::CXPropPage* page = sheet->GetPage(index);
        // The pages are picked by type, so the test does not depend on their position in the
        // sheet. The count of pages tried, checked at the end, catches a loop that found neither.
        if (!dynamic_cast<hv::CPortPageGraph*>(page) && !dynamic_cast<hv::CPortPageExtreme*>(page))
            continue;
        ++pagesTried;
        ASSERT_TRUE(sheet->SetActivePage(index));
        QCoreApplication::processEvents();
        // The page's own controls that take the focus, and the sheet's tabs and buttons.
        std::vector<QWidget*> controls;
        // The search goes through all levels, so the filter sorts out what can be tried. Hidden
        // controls cannot take the focus, and one with a focus proxy would hand it on, failing the
        // focus check below. Within the page its direct children count, not the inner parts of
        // compound controls; outside the page any level counts.
        for (QWidget* control : sheet->findChildren<QWidget*>())
            if (control->isVisible() && control->isEnabled() && control->focusPolicy() != Qt::NoFocus &&
                !control->focusProxy() && (control->parentWidget() == page || !page->isAncestorOf(control)))
                controls.push_back(control);
        ASSERT_GT(controls.size(), 2u);
        for (QWidget* control : controls)
        {
            SCOPED_TRACE(page->GetCaption().toStdString() + " " + control->metaObject()->className());
            control->setFocus(Qt::OtherFocusReason);
            QCoreApplication::processEvents();
            ASSERT_EQ(QApplication::focusWidget(), control);
            // Ctrl+P has to add exactly one file: none means the key was lost, two that both the
            // page and another handler printed.
            const int before = Pdfs();
            QTest::keyClick(control, Qt::Key_P, Qt::ControlModifier);
            EXPECT_EQ(Pdfs(), before + 1);
            owner.commands.clear();
            // Sent to whatever holds the focus now, as a user's keys would be, and not to the
            // control as such.
            for (const auto& key : ownerKeys)
                QTest::keyClick(QApplication::focusWidget(), key.key.key(), key.key.keyboardModifiers());
            std::vector<int> wanted;
            for (const auto& key : ownerKeys)
                wanted.push_back(key.command);
            // Comparing whole lists also catches a command that comes twice or in the wrong order.
            EXPECT_EQ(owner.commands, wanted);
        }
    }
    EXPECT_EQ(pagesTried, 2);
    EXPECT_TRUE(m_problems.empty());
    EXPECT_TRUE(m_interaction.boxes.isEmpty());
    // The sheet was opened with the local owner, so it is destroyed while the owner still exists.
    predictor->DestroyPropertySheet();
}
} // namespace
