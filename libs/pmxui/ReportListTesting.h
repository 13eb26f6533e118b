#pragma once
// A report list over a table of stations for the tests, the fuzz target and the benchmarks: each row's
// item data is the address of its station. Columns: 0 "Name" (left), 1 "Number" (right), 2 "Country"
// (hidden by default), 3 left undefined, 4 "Zone" (centred).

#include "pmxui/ReportListView.h"

#include <QString>

#include <deque>

namespace pmxui::testing
{
struct SStation
{
    QString name;
    int number = 0;
    QString country;
    int zone = 0;
};

class CStationList : public CReportListView
{
public:
    enum EColumn : UINT
    {
        Name = 0,
        Number = 1,
        Country = 2,
        Zone = 4
    };

    explicit CStationList(QWidget* parent = nullptr) : CReportListView(parent)
    {
        AddColumn(Name, QStringLiteral("Name"), 150, true, int(mfcx::TA_LEFT));
        AddColumn(Number, QStringLiteral("Number"), 60, true, int(mfcx::TA_RIGHT));
        AddColumn(Country, QStringLiteral("Country"), 90, false, int(mfcx::TA_LEFT));
        AddColumn(Zone, QStringLiteral("Zone"), 50, true, int(mfcx::TA_CENTER));
    }

    // Adds a station to the table (not to the list); its item data.
    ItemData Add(SStation station)
    {
        stations.push_back(std::move(station));
        return Item(stations.back());
    }
    static ItemData Item(const SStation& station) { return reinterpret_cast<ItemData>(&station); }
    static const SStation& Station(ItemData item) { return *reinterpret_cast<const SStation*>(item); }

    int CompareItems(ItemData item1, ItemData item2, UINT column) override
    {
        ++compares;
        const SStation& a = Station(item1);
        const SStation& b = Station(item2);
        switch (column)
        {
        case Name:
            return QString::compare(a.name, b.name);
        case Number:
            return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
        case Country:
            return QString::compare(a.country, b.country);
        case Zone:
            return a.zone < b.zone ? -1 : a.zone > b.zone ? 1 : 0;
        default:
            return 0;
        }
    }
    QString GetItemText(ItemData item, UINT column) override
    {
        const SStation& s = Station(item);
        switch (column)
        {
        case Name:
            return s.name;
        case Number:
            return QString::number(s.number);
        case Country:
            return s.country;
        case Zone:
            return QString::number(s.zone);
        default:
            return {};
        }
    }
    bool MatchesFind(ItemData item, const QString& text, bool restart) override
    {
        restarts += restart ? 1 : 0;
        examined.push_back(Station(item).number);
        return Station(item).name.contains(text, Qt::CaseInsensitive);
    }
    QString GetReportTitle() override { return title; }
    void OnSorted() override { ++sortedCalls; }

    std::deque<SStation> stations; // addresses stay put as stations are added
    QString title = QStringLiteral("Tidal stations");
    int compares = 0;
    int restarts = 0;
    std::vector<int> examined;
    int sortedCalls = 0;
};
} // namespace pmxui::testing
