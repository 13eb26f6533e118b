#pragma once
// The next four moon phases from the start of the local day, one row each: a phase icon and the time.

#include "mfcx/Icon2.h"
#include "mfcx/widgets/XWnd.h"
#include "pvc/DateTime.h"
#include "pvc/GeoPoint.h"
#include "pvc/TimeZone.h"

#include <QString>

#include <array>
#include <vector>

namespace AstroCtrls
{
class CMoonPhaseWnd : public mfcx::CXWnd
{
public:
    enum EIcon : int
    {
        NewIcon = 0,
        RightHalfIcon = 1,
        FullIcon = 2,
        LeftHalfIcon = 3,
        BlueIcon = 4
    };

    explicit CMoonPhaseWnd(QWidget* parent = nullptr);

    void SetPosition(const pvc::CGeoPoint& position);
    void SetTime(const pvc::CDateTime& time);
    // An equal zone changes nothing.
    void SetTimeZone(const pvc::CTimeZone& zone);

    const std::vector<QString>& GetLabels() const { return m_labels; }
    const std::vector<int>& GetIconIndexes() const { return m_iconIndexes; }
    const mfcx::CIcon2& GetIcon(int index) const { return m_icons[static_cast<std::size_t>(index)]; }
    // How often the list was worked out.
    int GetRecalculationCount() const { return m_recalculations; }

    // 16, 32 or 48: the icon size for a line height.
    static int GetIconSize(int lineHeight);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Recalculate();

    std::array<mfcx::CIcon2, 5> m_icons;
    pvc::CDateTime m_time;
    pvc::CGeoPoint m_position;
    pvc::CTimeZone m_zone;
    int m_count = 4;
    std::vector<QString> m_labels;
    std::vector<int> m_iconIndexes;
    int m_recalculations = 0;
};
} // namespace AstroCtrls
