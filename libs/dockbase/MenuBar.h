#pragma once
// The main frame's menu bar and its menus. With the desktop's themes on, menus are drawn by the
// application's style unchanged; with them off (the classic "windows" style) every item is drawn in the
// classic way here: image column, highlighted text area, embossed grey text, accelerator on the right.
// Clicks on the bar, Alt alone and opening a menu are reported as bar activity first.

#include <QImage>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>

class QMainWindow;
class QMenu;

namespace dockbase
{
class CClassicMenuStyle : public QProxyStyle
{
public:
    CClassicMenuStyle();

    // The image of a checked item of an exclusive group; null: a drawn dot.
    QImage radioImage;
    // The image of a checked item; null: the style's check mark.
    QImage checkImage;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
};

class CXMenuBar : public QMenuBar
{
public:
    explicit CXMenuBar(QWidget* parent = nullptr) : QMenuBar(parent) {}

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class CXMenuBarFeature : public QObject
{
public:
    // Gives the frame a CXMenuBar (unless it has one) and watches its menus, those added later too.
    // The radio image is the resource chosen now by whether themes are on; 0: none.
    CXMenuBarFeature(QMainWindow* frame, int radioThemed, int radioClassic);
    ~CXMenuBarFeature() override;

    void SetCheckMarkBitmap(int resourceId);
    int GetCheckMarkBitmap() const { return m_checkMarkId; }
    int GetRadioBitmap() const { return m_radioId; }
    CXMenuBar* GetMenuBar() const { return m_bar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Watch(QMenu* menu);
    void OnAboutToShow(QMenu* menu);

    QPointer<QMainWindow> m_frame;
    QPointer<CXMenuBar> m_bar;
    CClassicMenuStyle* m_style;
    int m_radioId = 0;
    int m_checkMarkId = 0;
    const QEvent* m_lastKey = nullptr;
    quint64 m_lastKeyTime = 0;
};

// The image of a resource id (CResourceRegistry's image), at 16 x 16; null when it has none.
QImage LoadMenuImage(int resourceId);
} // namespace dockbase
