#include "shell/widgets/SelectionContext_FeaturePoint.h"

#include "doc/Feature_Point.h"
#include "doc/StationText.h"
#include "win/FrameworkException.h"
#include "winx/widgets/Clipboard.h"

#include <QDrag>

#include <memory>

using namespace Qt::StringLiterals;

namespace
{
// Stands between number and name while the display name is cleaned: a noncharacter no station text holds.
constexpr char16_t kNameSeparator = u'\uFFFF';

// Tabs and line ends inside a field would add fields or lines: they become spaces.
QString CleanField(QString text)
{
    for (QChar& c : text)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return text;
}

const QString kPlainText = u"text/plain"_s;
} // namespace

void CSelectionContext_FeaturePoint::AddFeature(hv::CFeature_Point* feature)
{
    m_features.push_back(feature);
}

void CSelectionContext_FeaturePoint::OnCommand(int id)
{
    if (id == CommandExport)
        Export();
    else if (id == CommandCopy)
        Copy();
}

bool CSelectionContext_FeaturePoint::GetText(QString& text) const
{
    text.clear();
    for (const hv::CFeature_Point* station : m_features)
    {
        QString name = CleanField(station->GetDisplayName(QString(QChar(kNameSeparator))));
        name.replace(QChar(kNameSeparator), u'\t');
        text += name + u'\t' + CleanField(station->GetPositionText(true, true)) + u'\t' +
                CleanField(station->GetRegionName()) + u'\t' + CleanField(station->GetAreaShortName()) +
                u'\t' + hv::GetFeatureKindName(station->GetKind(), false);
        if (m_features.size() > 1)
            text += u"\r\n"_s;
    }
    return true;
}

void CSelectionContext_FeaturePoint::Copy()
{
    if (m_features.empty())
        return;
    try
    {
        winx::CClipboard clipboard;
        QString text;
        GetText(text);
        clipboard.SetText(text);
    }
    catch (const win::CException&)
    {
        // Whatever reached the clipboard stays; a copy is not worth a message.
    }
}

bool CSelectionContext_FeaturePoint::DoDragDrop(int effects, QObject* dropSource)
{
    if (m_features.empty() || !dropSource)
        return false;
    // Deleted here, after the drag; it owns the data source.
    const std::unique_ptr<QDrag> drag = std::make_unique<QDrag>(dropSource);
    drag->setMimeData(new CSelectionContext_FeaturePoint_DataSource(this));
    const Qt::DropAction done = drag->exec(Qt::DropActions(effects), Qt::CopyAction);
    return done != Qt::IgnoreAction;
}

CSelectionContext_FeaturePoint_DataSource::CSelectionContext_FeaturePoint_DataSource(
    const CSelectionContext_FeaturePoint* context)
    : m_context(context)
{
}

QStringList CSelectionContext_FeaturePoint_DataSource::formats() const
{
    return {kPlainText};
}

bool CSelectionContext_FeaturePoint_DataSource::hasFormat(const QString& mimeType) const
{
    return mimeType == kPlainText;
}

QVariant CSelectionContext_FeaturePoint_DataSource::retrieveData(const QString& mimeType,
                                                                 QMetaType type) const
{
    if (mimeType != kPlainText || !m_context)
        return QVariant();
    QString text;
    if (!m_context->GetText(text))
        return QVariant();
    // Line ends as the clipboard gives them: the desktop's LF.
    text.remove(u'\r');
    if (type.id() == QMetaType::QByteArray)
        return text.toUtf8();
    return text;
}

void InstallFeatureContextMaker()
{
    hv::SetFeatureContextMaker(
        [](std::unique_ptr<CSelectionContext>& context, hv::CFeature_Point& station)
        {
            if (!context)
                context = std::make_unique<CSelectionContext_FeaturePoint>();
            auto* stations = dynamic_cast<CSelectionContext_FeaturePoint*>(context.get());
            if (!stations)
                return false;
            stations->AddFeature(&station);
            return true;
        });
}

void CSelectionContext_FeaturePoint::Export()
{
    // The dialog and the run follow.
}
