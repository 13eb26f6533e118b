#pragma once
// Pages of the Options sheet that own no setting of their own: each reads its value from the owner when it
// refreshes and hands the user's choice back when the sheet applies. Time zone (UTC or the computer's
// zone), units (heights, stream rates), vessel (three distances), files (the port-storage folder) and
// display palette.

#include "core/AccessValueFormats.h"
#include "doc/Interests.h"
#include "mfcx/widgets/XPropPage.h"
#include "pmx/DisplayPalette.h"
#include "pvc/DateTime.h"
#include "pvc/Distance.h"
#include "pvc/TimeZone.h"

#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QLabel;
class QRadioButton;

namespace mfcx
{
class CFolderNameCtrl;
class CIconWnd;
class CXButton;
} // namespace mfcx

namespace pvcui
{
class CDistanceCtrl;
}

namespace hv
{
// The two lines of the computer zone's information: its next two daylight-saving changes, the earlier
// first, or its name alone when it has no daylight saving.
struct SZoneInfoLines
{
    QString first;
    QString second;
};
// The zone's next end (first) and start (second) of daylight time after now, in UTC.
std::pair<pvc::CDateTime, pvc::CDateTime> GetNextDaylightChanges(const pvc::CTimeZone& zone,
                                                                 const pvc::CDateTime& now);
// A zone of one hour east of UTC in standard time is named "MET" and "MET+1".
bool IsMetZone(const pvc::CTimeZone& zone);
SZoneInfoLines MakeZoneInfoLines(const pvc::CTimeZone& zone, const pvc::CDateTime& now,
                                 const std::function<QString(const pvc::CDateTime&)>& formatTime);

// The command (program, then arguments) that opens the desktop's settings for an applet ("Date Time
// Applet", "Regional Settings Applet", "Display Applet"): the command line kept under "Options" as that
// value name when its program is found, else the desktop's settings program found on the PATH; empty when
// there is none, and the applet's button is then disabled.
QStringList GetAppletCommand(const QString& settingName);
// Starts that command; nothing when there is none, and a failure to start is ignored.
void StartApplet(const QString& settingName);

class COptionsPage_TimeZone : public mfcx::CXPropPage, public CInterest_TimeZone
{
public:
    COptionsPage_TimeZone();
    ~COptionsPage_TimeZone() override;

    void OnInitPage() override;
    void RefreshFromModel() override;
    bool StoreToModel() override;
    int GetPageIconId() const override { return 275; }
    void OnChanged(void* hint) override;

    void RefreshZoneInfo();
    // The time used for the zone information; the clock when not set.
    void SetNowForTests(const pvc::CDateTime& now) { m_now = now; }

private:
    mfcx::CIconWnd* m_icon;
    mfcx::CXButton* m_dateTimeApplet;
    mfcx::CXButton* m_regionalApplet;
    QRadioButton* m_stationTime;
    QRadioButton* m_utc;
    QRadioButton* m_system;
    QLabel* m_firstLine;
    QLabel* m_secondLine;
    pvc::CDateTime m_now;
};

class COptionsPage_Units : public mfcx::CXPropPage, public pmx::CSubscriber<CAccess_ValueFormats_Publisher>
{
public:
    explicit COptionsPage_Units(SValueFormats& formats);
    ~COptionsPage_Units() override;

    void OnInitPage() override;
    void RefreshFromModel() override;
    bool StoreToModel() override;
    int GetPageIconId() const override { return 168; }
    void OnPublished(CAccess_ValueFormats_Publisher& publisher) override;

protected:
    void DoDataExchange(mfcx::CDataExchange& dx) override;

private:
    SValueFormats& m_formats;
    mfcx::CIconWnd* m_icon;
    QRadioButton* m_metres;
    QRadioButton* m_feet;
    QRadioButton* m_knots;
    QRadioButton* m_metresPerSecond;
    int m_heightIndex = -1;
    int m_streamIndex = 0;
    bool m_subscribed = false;
};

class COptionsPage_Clearance : public mfcx::CXPropPage,
                               public pmx::CInterestObserver<pmx::CInterestSubject_DisplayPaletteInterface>,
                               public pmx::CSubscriber<CAccess_ValueFormats_Publisher>,
                               public CInterest_Clearance
{
public:
    explicit COptionsPage_Clearance(SValueFormats& formats);
    ~COptionsPage_Clearance() override;

    void OnInitPage() override;
    void RefreshFromModel() override;
    bool StoreToModel() override;
    int GetPageIconId() const override { return 180; }
    void OnInterestChanged(void* hint) override;
    void OnPublished(CAccess_ValueFormats_Publisher& publisher) override;
    void OnChanged(void* hint) override;

    pvcui::CDistanceCtrl& GetEntry(int index) { return *m_entries[index]; }

protected:
    void DoDataExchange(mfcx::CDataExchange& dx) override;

private:
    SValueFormats& m_formats;
    mfcx::CIconWnd* m_icon;
    pvcui::CDistanceCtrl* m_entries[3];
    pvc::CDistance m_values[3];
    bool m_subscribed = false;
};

class COptionsPage_Files : public mfcx::CXPropPage,
                           public pmx::CInterestObserver<pmx::CInterestSubject_DisplayPaletteInterface>
{
public:
    COptionsPage_Files();
    ~COptionsPage_Files() override;

    void OnInitPage() override;
    void RefreshFromModel() override;
    // Stores the folder, writes the port data there and rewrites the region file in its fixed place; a
    // region file that could not be written is reported, and the apply still succeeds.
    bool StoreToModel() override;
    int GetPageIconId() const override { return 244; }
    void OnInterestChanged(void* hint) override;

    mfcx::CFolderNameCtrl& GetFolderControl() { return *m_folder; }

protected:
    void DoDataExchange(mfcx::CDataExchange& dx) override;

private:
    mfcx::CIconWnd* m_icon;
    mfcx::CFolderNameCtrl* m_folder;
    QString m_folderText;
};

// What the palette page needs to know of the dark mode: whether it is switched on for the process, and
// whether the desktop asks for dark colours.
struct SPaletteDarkMode
{
    bool supported = false;
    bool dark = false;
};
using PaletteDarkModeProbe = std::function<SPaletteDarkMode()>;
// Null: the process's dark-mode state and the desktop palette's lightness.
void SetPaletteDarkModeProbe(PaletteDarkModeProbe probe);

class COptionsPage_Palette_Ostrel
    : public mfcx::CXPropPage,
      public pmx::CInterestObserver<pmx::CInterestSubject_DisplayPaletteInterface>
{
public:
    COptionsPage_Palette_Ostrel();
    ~COptionsPage_Palette_Ostrel() override;

    void OnInitPage() override;
    void RefreshFromModel() override;
    bool StoreToModel() override;
    int GetPageIconId() const override { return 155; }
    void OnInterestChanged(void* hint) override;

    QCheckBox* GetThemeCheckBox() const { return m_followTheme; }

protected:
    void DoDataExchange(mfcx::CDataExchange& dx) override;
    void changeEvent(QEvent* event) override;

private:
    void OnThemeCheckBox();
    void EnableRadios();

    int m_paletteIndex = -1;
    mfcx::CIconWnd* m_icon;
    mfcx::CXButton* m_displayApplet;
    QRadioButton* m_radios[3];
    QCheckBox* m_followTheme;
};
} // namespace hv
