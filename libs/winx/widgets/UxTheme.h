#pragma once
// Themed drawing through the application's style: the application is themed unless its style is Qt's
// classic "windows" one. Theme data serves the classes the program draws with: "Combobox" (the drop-down
// button, states normal, hot, pressed, disabled) and "TOOLTIP" (the tooltip's background).

#include <QPointer>
#include <QString>

class QPainter;
class QRect;
class QWidget;

namespace winx
{
inline constexpr int CP_DROPDOWNBUTTON = 1;
inline constexpr int CBXS_NORMAL = 1;
inline constexpr int CBXS_HOT = 2;
inline constexpr int CBXS_PRESSED = 3;
inline constexpr int CBXS_DISABLED = 4;
inline constexpr int TTP_STANDARD = 1;

// Open theme data of one class for one window; empty when none was opened.
class CThemeData
{
public:
    explicit operator bool() const { return m_class != EClass::none; }

private:
    friend class CUxTheme;
    enum class EClass
    {
        none,
        comboBox,
        toolTip,
    };
    EClass m_class = EClass::none;
    QPointer<QWidget> m_window;
};
using HTHEME = CThemeData;

class CUxTheme
{
public:
    // False without a QApplication.
    bool IsAppThemed() const;
    // The first class of the semicolon-separated list that is served; empty when none is or the
    // application is not themed.
    HTHEME OpenThemeData(QWidget* window, const QString& classList) const;
    // True when the data was open; it is empty afterwards.
    bool CloseThemeData(HTHEME& theme) const;
    // Draws the part in the state over the rectangle in the window's style; false for empty data or a
    // part or state the class does not have.
    bool DrawThemeBackground(const HTHEME& theme, QPainter& painter, int part, int state,
                             const QRect& rect) const;
    // Two empty names switch the window to the classic drawing; two null ones give it the application's
    // style again. Other names are not served (false).
    bool SetWindowTheme(QWidget* window, const char16_t* subAppName, const char16_t* subIdList) const;
};

// The box a drop-down button's arrow is drawn in: a square centred in the button whose side is the
// button's narrower side less a quarter of it at each end, so a tall narrow button gets a full arrow.
QRect DropDownArrowBox(const QRect& button);
} // namespace winx
