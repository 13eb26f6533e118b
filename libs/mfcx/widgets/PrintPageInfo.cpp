/*
 * Keeps page margins, orientation and unit per profile section. Handles made for the same section
 * share one record, so a change through one is seen by the others. Constructing a handle loads the
 * section into that record, Store writes it back, and the orientation can be copied to or from the
 * shared printer settings when a printer is set up.
 */
#include "mfcx/widgets/PrintPageInfo.h"

#include "env/ContextScope.h"
#include "mfcx/widgets/Interaction.h"
#include "mfcx/widgets/PrinterSettings.h"
#include "pmx/ProfileMapOrPrivate.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace mfcx
{
namespace
{
const QString kEntry = u"Page"_s;

// Never freed: handles keep pointers to their record for the process's lifetime.
std::map<QString, std::unique_ptr<CPrintPageInfo::CSettings>>& Records()
{
    static auto* records = new std::map<QString, std::unique_ptr<CPrintPageInfo::CSettings>>;
    return *records;
}

// One thousandth of an inch is 2.54 hundredths of a millimetre: 1000 gives 2540, and 125 gives 317
// because the fraction is dropped. The clamp comes before the cast, since converting an
// out-of-range double to int is undefined.
int HundredthsOfMillimetre(int thousandthsOfInch)
{
    const double value = std::trunc(thousandthsOfInch * 2.54);
    return int(std::clamp(value, double(INT_MIN), double(INT_MAX)));
}
} // namespace

CPrintPageInfo::CPrintPageInfo(const QString& section)
{
    auto& slot = Records()[section];
    if (!slot)
    {
        slot = std::make_unique<CSettings>();
        slot->section = section;
    }
    m_settings = slot.get();
    Load();
}

// Values are read by position, left, right, top, bottom, landscape, metric, so the order must
// match Store. It differs from the order of the SMargins initializer.
void CPrintPageInfo::Load()
{
    pmx::CProfileMapOrPrivate profile(nullptr, m_settings->section);
    profile.SetEntry(kEntry);
    const int left = profile.ReadInt(0);
    const int right = profile.ReadInt(0);
    const int top = profile.ReadInt(0);
    const int bottom = profile.ReadInt(0);
    const int landscape = profile.ReadInt(-1);
    const int metric = profile.ReadInt(-1);
    const QString section = m_settings->section;
    // A missing landscape value reads as -1, so an absent entry resets the whole record to its
    // defaults. Metric is not tested: its -1 counts as true below.
    if (left < 0 || right < 0 || top < 0 || bottom < 0 || landscape < 0)
    {
        *m_settings = CSettings();
        // The reset also cleared the section name, which later loads and stores need.
        m_settings->section = section;
        return;
    }
    m_settings->margins = {left, top, right, bottom};
    m_settings->landscape = landscape != 0;
    m_settings->metric = metric != 0;
}

void CPrintPageInfo::Store()
{
    pmx::CProfileMapOrPrivate profile(nullptr, m_settings->section);
    profile.SetEntry(kEntry);
    const SMargins& m = m_settings->margins;
    profile << m.left << m.right << m.top << m.bottom;
    profile.WriteBool(m_settings->landscape);
    profile.WriteBool(m_settings->metric);
    profile.Flush();
}

// Always hundredths of a millimetre; a record that is not metric holds thousandths of an inch.
SMargins CPrintPageInfo::GetMargins() const
{
    const SMargins& m = m_settings->margins;
    if (m_settings->metric)
        return m;
    return {HundredthsOfMillimetre(m.left), HundredthsOfMillimetre(m.top), HundredthsOfMillimetre(m.right),
            HundredthsOfMillimetre(m.bottom)};
}

bool CPrintPageInfo::ApplyOrientation() const
{
    CPrinterSettings& printer = CPrinterSettings::Get();
    if (!printer.HasPrinterSettings())
        return false;
    printer.SetOrientation(m_settings->landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    return true;
}

void CPrintPageInfo::ReadOrientationFromPrinter()
{
    // Reloading first means Store changes only the orientation and writes the margins back as the
    // profile had them.
    Load();
    const CPrinterSettings& printer = CPrinterSettings::Get();
    if (!printer.HasPrinterSettings())
    {
        AfxMessageBox(GetNoPrinterWarning(), MB_ICONWARNING);
        return;
    }
    m_settings->landscape = printer.GetOrientation() == QPageLayout::Landscape;
    Store();
}

bool CPrintPageInfo::CheckPrinterInstalled()
{
    // Without an application object the printer settings are not touched.
    if (QCoreApplication::instance() != nullptr && CPrinterSettings::Get().HasPrinterSettings())
        return true;
    AfxMessageBox(GetNoPrinterWarning(), MB_ICONWARNING);
    return false;
}

QString CPrintPageInfo::GetNoPrinterWarning()
{
    return QString::fromUtf16(env::TranslateText(u"There are no printers set up for your computer. Open the "
                                                 u"printer settings of your desktop to install a printer.",
                                                 __FILE__, __LINE__));
}
} // namespace mfcx
