#include "otx/ToolBarState.h"

#include "mfcx/widgets/WindowFacts.h"
#include "pmx/ProfilePrivate.h"

#include <QMainWindow>
#include <QSet>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace otx
{
namespace
{
constexpr const char* kNewBarProperty = "otxNewBar";
constexpr int kLayoutVersion = 1;
const QString kBarStateEntry = u"Bar State"_s;

QList<QToolBar*> FrameBars(const QMainWindow& frame)
{
    return frame.findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly);
}
} // namespace

void FloatToolBar(QMainWindow& frame, QToolBar& bar, QPoint screenPos)
{
    if (frame.toolBarArea(&bar) == Qt::NoToolBarArea)
        frame.addToolBar(Qt::TopToolBarArea, &bar);
    bar.setOrientation(Qt::Horizontal);
    // A toolbar of the frame's layout that is its own tool window is a floating one to the layout.
    bar.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    bar.adjustSize();
    bar.move(screenPos);
    bar.show();
}

QPoint NewToolBarPosition(const QMainWindow& frame)
{
    for (const QToolBar* bar : FrameBars(frame))
        if (mfcx::GetDlgCtrlID(bar) == AFX_IDW_TOOLBAR)
            return bar->mapToGlobal(QPoint(5, bar->height() + 5));
    return frame.mapToGlobal(QPoint(5, 5));
}

QToolBar* AddNewToolBar(QMainWindow& frame, const QString& name)
{
    auto* bar = new QToolBar(name, &frame);
    bar->setObjectName(name);
    bar->setProperty(kNewBarProperty, true);
    frame.addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}

void WriteBarState(pmx::CProfileString& record, const SBarState& state)
{
    record << kBarStateFormat << int(state.newBars.size());
    for (const QString& name : state.newBars)
        record << name;
    record << QString::fromLatin1(state.layout.toBase64());
}

std::optional<SBarState> ReadBarState(pmx::CProfileString& record)
{
    if (record.ReadInt(0) != kBarStateFormat)
        return std::nullopt;
    const int count = record.ReadInt(-1);
    if (count < 0 || count > kMaxNewBars)
        return std::nullopt;
    SBarState state;
    QSet<QString> seen;
    for (int i = 0; i < count; ++i)
    {
        const QString name = record.ReadString({});
        if (name.isEmpty() || seen.contains(name))
            return std::nullopt;
        seen.insert(name);
        state.newBars << name;
    }
    const QString text = record.ReadString({});
    if (text.isEmpty())
        return std::nullopt;
    // Characters outside Latin-1 become '?', which no base64 text holds.
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    state.layout = std::move(decoded.decoded);
    return state;
}

SBarState GetBarState(const QMainWindow& frame)
{
    SBarState state;
    for (const QToolBar* bar : FrameBars(frame))
        if (bar->property(kNewBarProperty).toBool())
            state.newBars << bar->objectName();
    state.layout = frame.saveState(kLayoutVersion);
    return state;
}

bool SetBarState(QMainWindow& frame, const SBarState& state)
{
    QSet<QString> existing;
    for (const QToolBar* bar : FrameBars(frame))
        existing.insert(bar->objectName());
    QList<QToolBar*> made;
    for (const QString& name : state.newBars)
        if (!existing.contains(name))
            made << AddNewToolBar(frame, name);
    if (frame.restoreState(state.layout, kLayoutVersion))
        return true;
    for (QToolBar* bar : made)
    {
        frame.removeToolBar(bar);
        delete bar;
    }
    return false;
}

void SaveBarState(const QMainWindow& frame, const QString& section)
{
    pmx::CProfilePrivate profile(section);
    profile.SetEntry(kBarStateEntry);
    WriteBarState(profile, GetBarState(frame));
}

bool LoadBarState(QMainWindow& frame, const QString& section)
{
    pmx::CProfilePrivate profile(section);
    profile.SetEntry(kBarStateEntry);
    const auto state = ReadBarState(profile);
    return state && SetBarState(frame, *state);
}
} // namespace otx
