#pragma once
// Answers the modal dialogs that code under test opens, in order: each new dialog on top gets the next
// step. A step runs from its own zero timer, so a step that opens a further dialog does not stop the
// watch. A dialog beyond the script is recorded and rejected, so a test never hangs on it.

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace zvtest
{
class CModalScript
{
public:
    using Step = std::function<void(QDialog&)>;

    explicit CModalScript(std::vector<Step> steps) : m_steps(std::move(steps))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }
    CModalScript(const CModalScript&) = delete;
    CModalScript& operator=(const CModalScript&) = delete;

    // Dialogs that got a step, and those beyond the script.
    int Answered() const { return m_answered; }
    int Unexpected() const { return m_unexpected; }

private:
    void Poll()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr ||
            std::find(m_seen.begin(), m_seen.end(), QPointer<QWidget>(dialog)) != m_seen.end())
            return;
        m_seen.emplace_back(dialog);
        if (m_next == m_steps.size())
        {
            ++m_unexpected;
            QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
            return;
        }
        ++m_answered;
        Step step = m_steps[m_next++];
        QTimer::singleShot(0, dialog, [dialog, step] { step(*dialog); });
    }

    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    std::vector<QPointer<QWidget>> m_seen;
    QTimer m_timer;
    int m_answered = 0;
    int m_unexpected = 0;
};
} // namespace zvtest
