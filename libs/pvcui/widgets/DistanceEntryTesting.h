#pragma once
// Hostile entries for a distance control without a sign word, typed and pasted over its whole text
// through the widget, for the tests of the pages that hold one. Pasted, each is refused whole with a
// message box and the value stays as it was; typed, each meets at least one refusal with a message box.
// Neither way leaves a word the control cannot read, so the control takes a good value afterwards.

#include "pvcui/widgets/DistanceCtrl.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "winx/widgets/Clipboard.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

namespace zvtest
{
inline const QStringList& HostileDistanceEntries()
{
    static const QStringList entries{
        QStringLiteral("-5"),
        QStringLiteral("-99999999"),
        QStringLiteral("1e308"),
        QStringLiteral("1 e"),
        QStringLiteral("nan"),
        QStringLiteral("inf"),
        QString(40, u'9'),
        QStringLiteral("99999999999"),
        QStringLiteral("1e3 m"),
        QStringLiteral("-5 m"),
        QStringLiteral("5 metres of rope"),
    };
    return entries;
}

// Every word reads, or shows its prompt.
inline bool AllWordsRead(const pvcui::CDistanceCtrl& control)
{
    for (int i = 0; i < control.GetTokenCount(); ++i)
    {
        const auto& token = control.GetToken(i);
        if (!token.m_fixed && !token.IsShowingPrompt() && !token.Check(false).isEmpty())
            return false;
    }
    return true;
}

// Selects the whole text and types or pastes text over it; an empty text typed is a Delete.
inline void EnterOverAll(pvcui::CDistanceCtrl& control, const QString& text, bool paste)
{
    control.setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    QTest::keyClick(&control, Qt::Key_A, Qt::ControlModifier);
    if (paste)
    {
        {
            winx::CClipboard clipboard(false);
            clipboard.SetText(text);
        }
        QTest::keyClick(&control, Qt::Key_V, Qt::ControlModifier);
    }
    else if (text.isEmpty())
        QTest::keyClick(&control, Qt::Key_Delete);
    else
        QTest::keyClicks(&control, text);
    QCoreApplication::processEvents();
}

// Each hostile entry, pasted and typed over the control after good was typed in (shown as goodShown).
inline void ExpectHostileEntriesRefused(pvcui::CDistanceCtrl& control, CScriptedInteraction& interaction,
                                        const QString& good, const QString& goodShown)
{
    for (const QString& entry : HostileDistanceEntries())
        for (const bool paste : {true, false})
        {
            SCOPED_TRACE((paste ? "pasted " : "typed ") + entry.toStdString());
            EnterOverAll(control, good, false);
            ASSERT_EQ(control.toPlainText(), goodShown);
            ASSERT_TRUE(control.IsValueValid());
            const pvc::CDistance value = control.GetValue();
            const qsizetype boxes = interaction.boxes.size();
            EnterOverAll(control, entry, paste);
            EXPECT_TRUE(AllWordsRead(control)) << control.toPlainText().toStdString();
            ASSERT_GT(interaction.boxes.size(), boxes);
            for (qsizetype i = boxes; i < interaction.boxes.size(); ++i)
                EXPECT_TRUE(interaction.boxes[i].text.startsWith(QStringLiteral("Enter ")))
                    << interaction.boxes[i].text.toStdString();
            if (paste)
            {
                EXPECT_EQ(interaction.boxes.size(), boxes + 1);
                EXPECT_EQ(control.toPlainText(), goodShown);
                EXPECT_TRUE(control.IsValueValid());
                EXPECT_EQ(control.GetValue(), value);
            }
        }
    // Never locked: the good value goes in again.
    EnterOverAll(control, good, false);
    EXPECT_EQ(control.toPlainText(), goodShown);
    EXPECT_TRUE(control.IsValueValid());
}
} // namespace zvtest
