#pragma once
// An interaction service for tests: message boxes answer from a script and are recorded, nothing is
// shown, the beep and the wait cursor are counted and desktop openings recorded. Installed for the
// fixture's lifetime; an unscripted box answers its default button and is recorded all the same.

#include "mfcx/widgets/Interaction.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <deque>

namespace zvtest
{
struct SShownBox
{
    QString text;
    QString caption;
    UINT type;
    int answer;
};

class CScriptedInteraction : public mfcx::IInteraction
{
public:
    CScriptedInteraction() : m_previous(mfcx::SetInteraction(this)) {}
    ~CScriptedInteraction() override { mfcx::SetInteraction(m_previous); }
    CScriptedInteraction(const CScriptedInteraction&) = delete;
    CScriptedInteraction& operator=(const CScriptedInteraction&) = delete;

    // The answers of the next boxes, in order.
    void Answer(int answer) { m_script.push_back(answer); }

    int MessageBox(QWidget*, const QString& text, const QString& caption, UINT type) override
    {
        int answer = mfcx::MessageBoxDefaultAnswer(type);
        if (!m_script.empty())
        {
            answer = m_script.front();
            m_script.pop_front();
        }
        boxes.push_back({text, caption, type, answer});
        return answer;
    }
    void Beep() override { ++beeps; }
    void BeginWaitCursor() override
    {
        ++waitDepth;
        ++waitCursors;
    }
    void EndWaitCursor() override { --waitDepth; }
    bool OpenWithDesktop(const QUrl& url) override
    {
        opened.push_back(url);
        return openSucceeds;
    }

    QList<SShownBox> boxes;
    int beeps = 0;
    int waitDepth = 0;
    int waitCursors = 0;
    QList<QUrl> opened;
    bool openSucceeds = true;

private:
    mfcx::IInteraction* m_previous;
    std::deque<int> m_script;
};
} // namespace zvtest
