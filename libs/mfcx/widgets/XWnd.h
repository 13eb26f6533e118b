#pragma once
// Bases of the toolkit's custom-drawn windows and edit controls. They add nothing yet: derived classes
// name them so that behaviour shared by every such window has one place to go.

#include <QLineEdit>
#include <QWidget>

namespace mfcx
{
class CXWnd : public QWidget
{
public:
    using QWidget::QWidget;
};

class CXEdit : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
};
} // namespace mfcx
