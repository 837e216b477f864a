#pragma once

#include <QPushButton>
#include <QSet>

// "Nächste Nr": one press of a key or of the mouse clicks it exactly once.
// Space clicks on its release, as push buttons do; Return and keypad Enter
// click on their press. A key held down clicks no more, whether the system
// repeats it as auto-repeat events or as further presses without a release
// in between (X11's detectable auto-repeat, KeyRepeat.h).
class TIssueButton : public QPushButton {
    Q_OBJECT

public:
    TIssueButton(const QString& text, QWidget* parent);
    ~TIssueButton() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // Watches the whole application: a key may be let go while the button
    // is disabled or another window has the keyboard.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool clicksOn(int key);

    QSet<int> m_held; // keys pressed here and not yet let go
};
