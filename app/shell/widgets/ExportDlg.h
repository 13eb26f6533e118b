#pragma once
// "Export Height and Stream Data to Files": the chosen stations' names, whether sampled heights (ports)
// and rates (streams) are written and at which period, how many days, and the folder. The choices are
// remembered under "Export" (the folder by its control under the file location "Export Data"); values
// stored out of range read as the defaults.

#include "mfcx/widgets/BrowserX.h"
#include "mfcx/widgets/DataExchange.h"
#include "mfcx/widgets/XDialog.h"

#include <QString>

#include <cstdint>
#include <vector>

class QCheckBox;
class QLineEdit;
namespace hv
{
class CFeature_Point;
}
namespace mfcx
{
class CFolderNameCtrl;
}

class CExportDlg : public mfcx::CXDialog, public mfcx::CDataExchangeHost
{
public:
    static constexpr int IDD = 258;
    static constexpr int IDC_FOLDER = 1148;
    static constexpr int IDC_SAMPLE_RATE = 1149;
    static constexpr int IDC_SAMPLE_RATE_SPIN = 1153;
    static constexpr int IDC_DURATION_SPIN = 1154;
    static constexpr int IDC_DURATION = 1262;
    static constexpr int IDC_INCLUDE_HEIGHTS = 1263;
    static constexpr int IDC_PREVIEW = 1265;

    static constexpr int kDefaultSampleRate = 1;
    static constexpr int kDefaultDuration = 7;
    static constexpr int kMaxSampleRate = 120;
    static constexpr int kMaxDuration = 7;

    // The stations are not owned. Reads the settings.
    explicit CExportDlg(const std::vector<hv::CFeature_Point*>& stations, QWidget* parent = nullptr);
    ~CExportDlg() override;

    QString GetFolder() const { return m_folder; }
    std::int16_t GetSampleRate() const { return std::int16_t(m_sampleRate); }
    std::int16_t GetDuration() const { return m_duration; }
    bool GetIncludeHeights() const { return m_includeHeights; }

    // "Export": exchanges and validates, then stores the choices and ends with IDOK.
    void OnExport();
    void OnIncludeHeights();
    // The preview's hooks: no menu (handled), and links and commands ignored.
    virtual bool OnPreviewContextMenu(int x, int y, const QString& tag, const QString& menuId);
    bool OnBrowserContextMenu(mfcx::BrowserIndex<1>, int x, int y, const QString& tag, const QString& menuId)
    {
        return OnPreviewContextMenu(x, y, tag, menuId);
    }
    virtual void OnBrowserClickEvent(mfcx::BrowserIndex<1>, const QString&) {}
    virtual void OnBrowserAppCommand(mfcx::BrowserIndex<1>, int) {}
    virtual void OnBrowserOpenLink(mfcx::BrowserIndex<1>, const QString&) {}

    // The preview's HTML: each station's name on a line.
    QString GetPreviewHtml() const;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(mfcx::CDataExchange& dx) override;
    QWidget* GetExchangeWindow() override { return this; }

private:
    std::vector<hv::CFeature_Point*> m_stations;
    mfcx::CBrowserWithCustomEvents<1, CExportDlg>* m_preview = nullptr;
    mfcx::CFolderNameCtrl* m_folderCtrl = nullptr;
    QCheckBox* m_includeCheck = nullptr;
    QLineEdit* m_sampleRateEdit = nullptr;
    QWidget* m_sampleRateSpin = nullptr;
    QLineEdit* m_durationEdit = nullptr;
    QString m_folder;
    int m_sampleRate = kDefaultSampleRate;
    std::int16_t m_duration = kDefaultDuration;
    bool m_includeHeights = true;
};
