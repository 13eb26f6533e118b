#pragma once
// A calendar date and time of day entered as words in the locale's layout from a date-time formatter:
// day, month and weekday kept consistent, carries when stepping, lists for month, year and AM/PM, pasted
// times fitted to the control's seconds, a one-time question before dates earlier than 1753, a
// question that settles a local time in the hour repeated at the end of daylight saving time, and an
// optional range of times outside which the text holds no value.

#include "mfcx/widgets/MultiWordEdit.h"
#include "mfcx/widgets/MultiWordEditPopup.h"
#include "pvc/DateTime.h"
#include "pvcui/DateTimeFormatterDB.h"
#include "pvcui/widgets/DateTimeCtrlPopup.h"

#include <QStringList>

#include <memory>

namespace pvcui
{
// The pasted text with its seconds fitted to the control: ":00" added after the minutes when the control
// shows seconds and the text has none, the seconds removed when it shows none. Other text as it is.
QString NormalisePastedTime(const QString& text, bool controlHasSeconds);

class CDateTimeCtrl : public mfcx::CMultiWordEdit
{
public:
    static constexpr UINT kDayChosenMessage = 0x8003;
    static constexpr UINT kPreviousMonthMessage = 0x8004;
    static constexpr UINT kNextMonthMessage = 0x8005;
    static constexpr UINT kMonthListMessage = 0x8006;
    static constexpr UINT kYearListMessage = 0x8007;
    static constexpr UINT kAmPmListMessage = 0x8008;

    class CTokYear : public CToken
    {
    public:
        CTokYear(int partType, int minimum, int maximum, const QString& prompt);
        QString Parse(const QString& text, int& value) const override;
        QString Format(int value) const override;
        int GetDefault() const override;
        int GetMin() const override { return m_minimum; }
        int GetMax() const override { return m_maximum; }
        void SetMinimum(int minimum) noexcept { m_minimum = minimum; }

    private:
        int m_minimum;
        int m_maximum;
    };

    class CTokMonth : public CToken
    {
    public:
        CTokMonth(int partType, const QStringList& longNames, const QStringList& shortNames, bool leadingZeroOrLong,
                  bool numeric, const QString& prompt);
        QString Parse(const QString& text, int& value) const override;
        QString Format(int value) const override;
        int GetDefault() const override { return 1; }
        int GetMin() const override { return 1; }
        int GetMax() const override { return 12; }

    private:
        QStringList m_long;
        QStringList m_short;
        bool m_leadingZeroOrLong;
        bool m_numeric;
    };

    class CTokHour : public CToken
    {
    public:
        CTokHour(int partType, bool leadingZero, bool twelveHour, const QString& prompt);
        QString Parse(const QString& text, int& value) const override;
        QString Format(int value) const override;
        int GetMax() const override { return m_twelveHour ? 11 : 23; }

    private:
        bool m_leadingZero;
        bool m_twelveHour;
    };

    class CTokAmPm : public CToken
    {
    public:
        CTokAmPm(int partType, const QStringList& designators, const QString& prompt);
        QString Parse(const QString& text, int& value) const override;
        QString Format(int value) const override;
        int GetMax() const override { return 1; }

    private:
        QStringList m_designators;
    };

    explicit CDateTimeCtrl(QWidget* parent = nullptr);
    ~CDateTimeCtrl() override;

    bool Create(std::shared_ptr<CDateTimeFormatterDB> database, int dateStyle, int timeStyle, QWidget* parent,
                const QRect& rectangle, int id, QWidget* insertAfter = nullptr);
    bool Attach(std::shared_ptr<CDateTimeFormatterDB> database, int dateStyle, int timeStyle);
    void SetFormatterDB(std::shared_ptr<CDateTimeFormatterDB> database, int dateStyle, int timeStyle);
    // Follows the registry's zone, locale and daylight-saving mode when they moved.
    void RefreshFormat();
    CDateTimeFormatterDB::FormatterPtr GetFormatter() const;

    // An uninitialised value empties every word.
    void SetValue(const pvc::CDateTime& value);
    // Uninitialised while invalid.
    pvc::CDateTime GetValue() const;
    // Times outside first to last (half a millisecond either side still counts) leave the text without a
    // value; checking it, or pasting such a time, says the range. Uninitialised ends: no range. Setting the
    // range sends no message.
    void SetValueRange(const pvc::CDateTime& first, const pvc::CDateTime& last);

    bool ValidateValue(bool interactive) override;

    int GetCalendarYear() const noexcept { return m_calendarYear; }
    int GetCalendarMonth() const noexcept { return m_calendarMonth; }
    int GetEarliestYear() const noexcept { return m_earliestYear; }
    CDateTimeCtrlPopup& GetCalendar() noexcept { return m_calendar; }
    mfcx::CMultiWordEditPopup& GetMonthList() noexcept { return m_monthList; }
    mfcx::CMultiWordEditPopup& GetYearList() noexcept { return m_yearList; }

protected:
    void BuildTokens() override;
    void StepPartBySpin(int partType, int delta) override;
    void PreparePartPopup(int partType) override;
    void OnPartChanged(int partType) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void Paste() override;

private:
    void FixDayAndWeekday(bool dayChanged);
    void ShowCalendarMonth(int year, int month);
    void OnCalendarMonthStep(int delta);
    void SetAmPmFromList(int amPm);
    bool AskEarlyDates();
    // The time the words make, whether or not they check; uninitialised while one is missing.
    pvc::CDateTime GetPartsValue() const;
    bool IsPartsValueInRange() const;
    void ShowRangeMessage();

    std::shared_ptr<CDateTimeFormatterDB> m_database;
    SDateTimeFormatSettings m_settingsInUse;
    SDateTimeFormatSettings m_settingsLastSeen;
    int m_dateStyle = 2;
    int m_timeStyle = 2;
    int m_rememberedDay = 1;
    int m_rememberedMonth = 1;
    int m_earliestYear = 1000;
    bool m_earlyDatesAnswered = false;
    bool m_earlyDatesShowing = false;
    bool m_settingValue = false;
    CTokYear* m_yearToken = nullptr;
    int m_lastAcceptedYear = 2000;
    pvc::CDateTime m_rangeFirst;
    pvc::CDateTime m_rangeLast;
    CDateTimeCtrlPopup m_calendar;
    mfcx::CMultiWordEditPopup m_monthList;
    mfcx::CMultiWordEditPopup m_yearList;
    mfcx::CMultiWordEditPopup m_amPmList;
    int m_calendarYear = 2000;
    int m_calendarMonth = 1;
    CDateTimeFormatter::CParts m_parts;
    bool m_attached = false;
};
} // namespace pvcui
