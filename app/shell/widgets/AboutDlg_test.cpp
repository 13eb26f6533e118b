/*
 * Tests the About box from the technical report up to its rendered picture. The dialog tests run
 * it modally: a script built before DoModal or OnSupport is called with the open dialog, reads its
 * controls into locals of the test and closes it, and the expectations after the call compare
 * those locals. The report test loads the server library and registers it into the fixture's
 * temporary registry before it asks for the report. File reading is checked on files in a
 * temporary folder, without a dialog.
 */
#include "shell/widgets/AboutDlg.h"

#include "shell/widgets/DialogTesting.h"
#include "shell/widgets/FailureReporting.h"
#include "shell/widgets/ShellImages.h"

#include "api/ZvkespLib.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/WindowFacts.h"
#include "mfcx/widgets/XRichEditCtrl.h"
#include "pmxui/SupportMessageDlg.h"
#include "pmxui/WhySupportDlg.h"
#include "testing/TemporaryRegistry.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>

#include <dlfcn.h>

#include <optional>

using namespace hv;
using namespace Qt::StringLiterals;

namespace
{
// Each test gets its own registry and interaction object, so what one test registers does not
// reach the next.
class AboutDlgTest : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        // A fatal check: with an unusable registry the test body does not run, so nothing is
        // registered or read through it.
        ASSERT_TRUE(registry.IsValid());
        // The program's pictures, as its start registers them: the box shows the program's icon whichever
        // tests of this process ran first.
        tide::RegisterShellImages();
    }

    zvtest::TemporaryRegistry registry{zvtest::TemporaryRegistry::Home::Own};
    zvtest::CScriptedInteraction interaction;
};

// Empty when the control is missing or is no label, so a wrong id shows up as a failed comparison
// instead of a crash.
QString LabelText(const QWidget& dialog, int id)
{
    auto* label = qobject_cast<QLabel*>(mfcx::GetDlgItem(&dialog, id));
    return label ? label->text() : QString();
}

// Null when the control is missing or of another class; the caller has to check before reading
// from it.
mfcx::CXRichEditCtrl* AgreementBox(const QWidget& dialog)
{
    return dynamic_cast<mfcx::CXRichEditCtrl*>(mfcx::GetDlgItem(&dialog, IDC_ABOUT_AGREEMENT));
}
} // namespace

TEST_F(AboutDlgTest, ReportListsTheServerLibraryAndItsSixRegisteredClasses)
{
    // The server loaded and registered in the test's own registry, as an installation leaves it.
    void* const server = dlopen(ZVKESP_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(server, nullptr) << dlerror();
    using PfnRegister = HRESULT (*)();
    ASSERT_EQ(reinterpret_cast<PfnRegister>(dlsym(server, "DllRegisterServer"))(), S_OK);

    const QString report = CApplicationInformation_Tides().GetReport();
    const QString serverPath = QFileInfo(QString::fromUtf8(ZVKESP_LIBRARY_PATH)).canonicalFilePath();
    // The heading and the first entry are searched as one string, so the library itself has to
    // come directly under the heading. The position found is where the later searches start.
    const qsizetype dependencies = report.indexOf(u"Dependency list for libzvkesp.so\nlibZvkesp.so"_s);
    ASSERT_GE(dependencies, 0) << report.toStdString();
    EXPECT_GT(report.indexOf(serverPath, dependencies), dependencies);

    // Runs parallel to ids below: the same index names a class and its class id, in the order in
    // which the report has to list them.
    const char16_t* const labels[] = {u"Areas",          u"PortHarmonic",   u"PortNonHarmonic",
                                      u"PortHarmonicZv", u"StreamHarmonic", u"StreamNonHarmonic"};
    const com::CLSID* const ids[] = {&CLSID_Areas,          &CLSID_PortHarmonic,   &CLSID_PortNonHarmonic,
                                     &CLSID_PortHarmonicZv, &CLSID_StreamHarmonic, &CLSID_StreamNonHarmonic};
    // Moves forward to each section found, so a class listed before its predecessor is not found
    // from here and the test fails.
    qsizetype at = dependencies;
    for (int i = 0; i < 6; ++i)
    {
        const QString section = u"ZvkespLib::"_s + QString::fromUtf16(labels[i]) +
                                u"\nRegistry HKEY_CLASSES_ROOT\\CLSID\\"_s +
                                mfcx::CApplicationInformation::FormatClassId(*ids[i]);
        SCOPED_TRACE(section.toStdString());
        // In the order of the list, each with the registered server behind it.
        const qsizetype found = report.indexOf(section, at);
        ASSERT_GT(found, at);
        // A section ends at its first blank line. Cutting there keeps the server entry of a later
        // class from satisfying the check for this one.
        const qsizetype next = report.indexOf(u"\n\n"_s, found);
        EXPECT_TRUE(report.mid(found, next - found).contains(u"InprocServer32"_s));
        EXPECT_TRUE(report.mid(found, next - found).contains(serverPath));
        at = found;
    }
    // The server's type library, as built.
    EXPECT_TRUE(report.contains(u"ZvkespLib"_s));
}

TEST_F(AboutDlgTest, ShowsDescriptionVersionLegalNoticeAndTheShippedAgreement)
{
    QString title, legal;
    QString agreement;
    // The flags start as false, so a missing agreement box fails the expectations below although
    // the script skips its block.
    bool readOnly = false, bold = false;
    QColor background;
    bool top = false;
    zvtest::CModalScript script({[&](QDialog& dialog)
                                 {
                                     title = LabelText(dialog, IDC_ABOUT_TITLE);
                                     legal = LabelText(dialog, IDC_ABOUT_LEGAL);
                                     if (auto* box = AgreementBox(dialog))
                                     {
                                         agreement = box->toPlainText();
                                         readOnly = box->isReadOnly();
                                         // A scroll value of 0 means that the first line is in
                                         // view; filling the box must not leave it scrolled to the
                                         // end of the text.
                                         top = box->verticalScrollBar()->value() == 0;
                                         // Samples the background two pixels in from the lower
                                         // right corner: in a viewport of 300 by 200 that is pixel
                                         // (298, 198).
                                         background = box->viewport()->grab().toImage().pixelColor(
                                             box->viewport()->width() - 2, box->viewport()->height() - 2);
                                         const QTextBlock first = box->document()->firstBlock();
                                         // The weight of the first run of text in the first
                                         // paragraph, which is the heading. It shows that
                                         // formatting was applied and not just the control words
                                         // removed.
                                         bold = first.begin().fragment().charFormat().fontWeight() >=
                                                QFont::Bold;
                                     }
                                     // Ends the modal loop; DoModal below then returns IDOK.
                                     dialog.accept();
                                 }});
    CAboutDlg dialog;
    EXPECT_EQ(dialog.DoModal(), mfcx::IDOK);
    EXPECT_EQ(script.Answered(), 1);

    // This binary's version record names a special build: it follows the version after a space.
    EXPECT_TRUE(QRegularExpression(uR"(^Zelvane \(Zv\)\nVersion \d+\.\d+\.\d+\.\d+ test build$)"_s)
                    .match(title)
                    .hasMatch())
        << title.toStdString();
    EXPECT_EQ(legal, u"Copyright (C) Pellmark. All rights reserved."_s);
    // The agreement is read as rich text, not shown as its RTF source.
    EXPECT_TRUE(agreement.startsWith(u"Zelvane End-User Licence Agreement\n"_s)) << agreement.toStdString();
    // A paragraph control word left in the plain text would mean that the source was inserted
    // without being parsed.
    EXPECT_FALSE(agreement.contains(u"\\par"_s));
    EXPECT_TRUE(bold);
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(top);
    // The agreement sits on the colour of the dialog's face, as the other read-only texts do.
    EXPECT_EQ(background, QApplication::palette().color(QPalette::Active, QPalette::Button));
}

TEST_F(AboutDlgTest, AgreementIsTheWholeFileOrNothing)
{
    QTemporaryDir folder;
    const QString empty = folder.filePath(u"empty.rtf"_s);
    const QString text = folder.filePath(u"text.rtf"_s);
    // Opening for writing creates the file, and the temporary object closes it again at the end of
    // the statement, which leaves zero bytes.
    QFile(empty).open(QIODevice::WriteOnly);
    {
        // The block closes the file, and so flushes it, before it is read back below.
        QFile file(text);
        file.open(QIODevice::WriteOnly);
        file.write("{\\rtf1 a\\par b}");
    }
    // A missing file, an empty file and a folder give the same empty result, so a caller cannot
    // tell them apart by it.
    EXPECT_EQ(ReadAgreementText(folder.filePath(u"missing.rtf"_s)), QByteArray());
    EXPECT_EQ(ReadAgreementText(empty), QByteArray());
    EXPECT_EQ(ReadAgreementText(text), QByteArray("{\\rtf1 a\\par b}"));
    // A folder of that name is no agreement either.
    EXPECT_EQ(ReadAgreementText(folder.path()), QByteArray());
    // Checks the name alone, because the folder depends on where the test program lies.
    EXPECT_EQ(QFileInfo(GetAgreementPath()).fileName(), u"eula.rtf"_s);
}

TEST_F(AboutDlgTest, SupportComposesTheChosenReasonAndTheReportWithoutAProblem)
{
    CAboutDlg about;
    // Cancelling the reason composes nothing.
    {
        // The block ends this script before the next one is created, so the two do not compete for
        // the same dialogs.
        zvtest::CModalScript script({[](QDialog& why) { why.reject(); }});
        about.OnSupport();
        EXPECT_EQ(script.Answered(), 1);
        // A message dialog opened after the cancelled reason would be one the script has no step
        // for, and would be counted here.
        EXPECT_EQ(script.Unexpected(), 0);
    }

    QString body, address;
    // Starts as true, so the test also fails when the first step never reaches the combo box.
    bool reasonFixed = true;
    zvtest::CModalScript script({[&](QDialog& why)
                                 {
                                     auto* reasons = why.findChild<QComboBox*>();
                                     ASSERT_NE(reasons, nullptr);
                                     // From the About box the user chooses the reason.
                                     reasonFixed = !reasons->isEnabled();
                                     // The second entry; its text has to come back as the
                                     // "Reason:" line that opens the body.
                                     reasons->setCurrentIndex(1);
                                     why.accept();
                                 },
                                 [&](QDialog& dialog)
                                 {
                                     // The cast to a reference throws when the second dialog is of
                                     // another class, so a wrong order of dialogs cannot pass
                                     // unnoticed.
                                     auto& message = dynamic_cast<pmxui::CSupportMessageDlg&>(dialog);
                                     address = message.GetAddress();
                                     body = message.GetBody();
                                     message.reject();
                                 }});
    about.OnSupport();
    EXPECT_EQ(script.Unexpected(), 0);
    EXPECT_FALSE(reasonFixed);
    EXPECT_EQ(address, GetSupportAddress());
    EXPECT_TRUE(body.startsWith(u"Reason: Support Helpdesk requested it\n\n"_s)) << body.toStdString();
    EXPECT_FALSE(body.contains(u"Problem:"_s));
    EXPECT_TRUE(body.contains(u"ZvkespLib::Areas\n"_s));
}

TEST_F(AboutDlgTest, ResizingGrowsTheAgreementAndKeepsButtonsRightAndNoticeBelow)
{
    // Index 0 holds the geometry before resizing and index 1 the one after it. The optionals stay
    // empty if the script never runs, which the assertion after DoModal detects.
    std::optional<QRect> agreement[2], ok[2], support[2], legal[2];
    const QSize grow(120, 80);
    zvtest::CModalScript script({[&](QDialog& dialog)
                                 {
                                     const auto take = [&](int i)
                                     {
                                         agreement[i] =
                                             mfcx::GetDlgItem(&dialog, IDC_ABOUT_AGREEMENT)->geometry();
                                         ok[i] = mfcx::GetDlgItem(&dialog, mfcx::IDOK)->geometry();
                                         support[i] =
                                             mfcx::GetDlgItem(&dialog, IDC_ABOUT_SUPPORT)->geometry();
                                         legal[i] = mfcx::GetDlgItem(&dialog, IDC_ABOUT_LEGAL)->geometry();
                                     };
                                     take(0);
                                     dialog.resize(dialog.size() + grow);
                                     take(1);
                                     dialog.reject();
                                 }});
    CAboutDlg dialog;
    dialog.DoModal();
    ASSERT_TRUE(agreement[0] && agreement[1]);
    EXPECT_EQ(agreement[1]->topLeft(), agreement[0]->topLeft());
    // The agreement takes the whole growth: a box of 300 by 200 becomes 420 by 280 with its corner
    // in place.
    EXPECT_EQ(agreement[1]->size(), agreement[0]->size() + grow);
    // The buttons follow the right edge, 120 pixels across and none down, and keep their size.
    for (const auto* button : {ok, support})
    {
        EXPECT_EQ(button[1]->topLeft(), button[0]->topLeft() + QPoint(grow.width(), 0));
        EXPECT_EQ(button[1]->size(), button[0]->size());
    }
    // The notice follows the lower edge by 80 pixels and is not widened.
    EXPECT_EQ(legal[1]->topLeft(), legal[0]->topLeft() + QPoint(0, grow.height()));
    EXPECT_EQ(legal[1]->size(), legal[0]->size());
}

TEST_F(AboutDlgTest, LooksAsBefore)
{
    // The version in the title follows the project's version: a new version renews the picture.
    zvtest::CModalScript script(
        {[](QDialog& dialog)
         {
             EXPECT_TRUE(
                 zvtest::MatchesGolden(dialog.grab().toImage(), u"app/shell/widgets/golden/AboutDlg.png"_s));
             dialog.reject();
         }});
    CAboutDlg dialog;
    dialog.DoModal();
    // The picture is compared inside the script, so without this check a dialog that never opened
    // would pass.
    EXPECT_EQ(script.Answered(), 1);
}
