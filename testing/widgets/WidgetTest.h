#pragma once
// The application every widget test runs in, pinned so that what a test measures or paints is the same
// on every machine: the "fusion" style, DejaVu Sans at 12 pixels, device pixel ratio 1 and the C locale.
// Tests run under QT_QPA_PLATFORM=offscreen (CTest sets it); the two-screen configuration places the
// screens side by side for placement tests.

#include <QString>

#include <gtest/gtest.h>

class QApplication;

namespace zvtest
{
// Creates the application on first use; later calls return it. It lives to the end of the process.
QApplication& EnsureApplication();

// The pinned application font.
inline constexpr const char* kTestFontFamily = "DejaVu Sans";
inline constexpr int kTestFontPixels = 12;

// A fixture whose suite starts the application and whose tests end with an empty event queue.
class WidgetTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureApplication(); }
    void TearDown() override;
};

// Switches the application style for one scope ("windows" for the classic paths) and puts it back.
class CScopedStyle
{
public:
    explicit CScopedStyle(const QString& name);
    ~CScopedStyle();
    CScopedStyle(const CScopedStyle&) = delete;
    CScopedStyle& operator=(const CScopedStyle&) = delete;

private:
    QString m_previous;
};

// The platform argument for the offscreen two-screen configuration (left 1280x1024, right 1024x768).
QString TwoScreenPlatform();
} // namespace zvtest
