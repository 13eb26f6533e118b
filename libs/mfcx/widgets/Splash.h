#pragma once
// The start-up picture: one frameless window per screen showing a picture with a line of text (product
// description and version) in one of its corners. Each hides after five seconds or at once on a click or
// key press, but is deleted only after the application has released the splash windows.

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

namespace mfcx
{
class CSplash : public QWidget
{
public:
    static constexpr int kTimerId = 42;

    // Shows the splash centred in the work area of screen min(index, count - 1); the display time is in
    // days. Position modes: 0 top left, 1 top right, 2 bottom left, 3 bottom right, 4 bottom centre.
    // Colour modes: 0 black with a light grey shadow, 1 white, 3 0xFF1F69B2, 4 0xFF2397D0, others black.
    static CSplash* Create(std::shared_ptr<const QImage> bitmap, int screenIndex, double displayDays,
                           const QString& text, int textX, int textY, int positionMode, int colourMode);

    // True when the command line asks for no logo (/nologo, /Embedding, /Automation, with '/' or '-') or
    // the profile's "Startup"/"Splash Screen" is 0.
    static bool IsSuppressed(const QStringList& arguments);

    // The largest of 8, 7, 6 and 5 points at which the text fits the width; 4 when none does.
    static int FitPointSize(const QString& text, int width, const QPaintDevice* device);
    static QFont SplashFont(int points);

    // The window closes for good at its next timer tick.
    void AllowClose() { m_mayClose = true; }
    int GetPointSize() const;
    const QString& GetText() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    CSplash() = default;

    std::shared_ptr<const QImage> m_bitmap;
    bool m_mayClose = false;
    QString m_text;
    int m_textX = -1;
    int m_textY = -1;
    int m_positionMode = 2;
    int m_colourMode = 0;
    int m_timer = 0;
};

class CSplashWindows
{
public:
    // Nothing is created when IsSuppressed(arguments). The text is the legal notice and seven spaces
    // (legalNotice), the file description and a space (description), then the version text.
    CSplashWindows(int bitmapResourceId, int textX, int textY, int positionMode, const QStringList& arguments,
                   bool legalNotice, bool description);
    // Lets every splash close at its next timer tick.
    ~CSplashWindows();
    CSplashWindows(const CSplashWindows&) = delete;
    CSplashWindows& operator=(const CSplashWindows&) = delete;

    const std::vector<QPointer<CSplash>>& GetWindows() const { return m_windows; }

private:
    std::vector<QPointer<CSplash>> m_windows;
};
} // namespace mfcx
