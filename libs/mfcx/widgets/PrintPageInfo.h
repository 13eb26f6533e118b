#pragma once
// The page set-up of a kind of printout: margins and paper orientation, kept between runs as the entry
// "Page" of a profile section ("left,right,top,bottom,landscape,metric", default
// "2000,2000,1000,1000,0,1"), and kept in step with the orientation of the application's printer
// settings. Every handle of one section works on one record for the whole process, so a change made
// through one is seen by all.
//
// The entry is outside text: a negative margin, or a landscape token that is negative, missing or no
// number, gives the whole default record; an unreadable margin token reads as 0; margins too large to
// convert are held at the largest int.

#include "mfcx/widgets/DoubleBuffer.h"

#include <QString>

namespace mfcx
{
class CPrintPageInfo
{
public:
    struct CSettings
    {
        QString section;
        bool metric = true; // margins in hundredths of a millimetre; false: thousandths of an inch
        bool landscape = false;
        SMargins margins{2000, 1000, 2000, 1000};
    };

    // The section's record (made with the defaults on first use), loaded from its entry.
    explicit CPrintPageInfo(const QString& section);

    // Hundredths of a millimetre, truncated toward zero from inches.
    SMargins GetMargins() const;
    // Sets the application's printer settings to the record's orientation; false, changing nothing,
    // without printer settings.
    bool ApplyOrientation() const;
    // Loads the record; with printer settings, takes their orientation and stores the record, without
    // them shows the no-printer warning.
    void ReadOrientationFromPrinter();
    // True when an application and printer settings exist; otherwise shows the no-printer warning.
    static bool CheckPrinterInstalled();
    static QString GetNoPrinterWarning();

    void Load();
    void Store();

    const CSettings& GetSettings() const { return *m_settings; }

private:
    CSettings* m_settings;
};
} // namespace mfcx
