#pragma once
// The small windows an edit control places beside itself in its parent: a sunken border around the edit
// and its buttons, a drop-down (or captioned) button and a spin. They turn clicks into messages posted
// to the edit (their target) and hold no value. Each starts without a window: its Create call gives it
// the target's parent and a rectangle in that parent's coordinates.

#include "win/Types.h"
#include "winx/widgets/UxTheme.h"

#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QWidget>

class QToolButton;

namespace mfcx
{
class CBorderWnd : public QFrame
{
public:
    CBorderWnd();
    ~CBorderWnd() override;

    // A shown sunken frame over the rectangle; false without a parent.
    bool CreateBorder(int left, int top, int right, int bottom, QWidget* parent);
    bool IsCreated() const noexcept { return m_created; }
    // Grows the rectangle by the edge on every side; false, leaving it alone, before CreateBorder.
    bool InflateByEdge(QRect& rectangle) const;
    // Pixels of edge on each side.
    int EdgeWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_created = false;
};

class CButtonElement : public QPushButton
{
public:
    CButtonElement();
    ~CButtonElement() override;

    // An owner-drawn drop-down arrow. Shown when the target is; a null target drops the clicks.
    bool CreateDropDown(const QRect& rectangle, int id, QWidget* target, UINT message);
    // A plain push button with the caption, drawn by the style.
    bool CreateWithText(const QRect& rectangle, const QString& caption, int id, QWidget* target,
                        UINT message);

    bool IsCreated() const noexcept { return m_created; }
    // Theme data is open (themed drawing and hover tracking).
    bool IsThemed() const { return bool(m_theme); }
    bool IsHot() const noexcept { return m_hot; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool Create(const QRect& rectangle, int id, QWidget* target, UINT message);
    void OpenTheme();
    void OnClicked();

    QPointer<QWidget> m_target;
    UINT m_message = 0;
    winx::HTHEME m_theme;
    bool m_hot = false;
    bool m_dropDown = false;
    bool m_created = false;
};

// Up and down arrows that post their step to the target: -1 for the up arrow and +1 for the down arrow,
// as an up-down control over its default range reports them. It keeps no position of its own.
class CSpinElement : public QWidget
{
public:
    CSpinElement();
    ~CSpinElement() override;

    bool CreateSpin(const QRect& rectangle, int id, QWidget* target, UINT message);
    bool IsCreated() const noexcept { return m_created; }
    // The width given at creation.
    int GetCreatedWidth() const noexcept { return m_width; }
    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Step(int positionChange);

    QPointer<QWidget> m_target;
    UINT m_message = 0;
    int m_width = 0;
    bool m_created = false;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
};
} // namespace mfcx
