#pragma once

#include <QPushButton>
#include <QSet>

// "Nächste Nr": one press of a key or of the mouse clicks it exactly once.
// Space clicks on its release, as push buttons do; Return and keypad Enter
// click on their press. A key held down clicks no more, whether the system
// repeats it as auto-repeat events or as further presses without a release
// in between (X11's detectable auto-repeat, KeyRepeat.h). Only a press that
// began on this button, enabled and with the keyboard, counts: a key that was
// pressed on another window (Return on a message box, which closes on the
// press) or while the button was disabled, and is still held, issues nothing
// when its repeats reach the button.
class TIssueButton : public QPushButton {
    Q_OBJECT

public:
    TIssueButton(const QString& text, QWidget* parent);
    ~TIssueButton() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // Watches the whole application: a key may be pressed on another window,
    // or let go while the button is disabled or another window has the keyboard.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool clicksOn(int key);
    // Whether a key press that reaches `receiver` first is one for this button.
    bool meantForThis(QObject* receiver) const;

    QSet<int> m_down;      // keys down anywhere in the program, not yet let go
    QSet<int> m_beganHere; // of those, the ones whose press began on this button
    QSet<int> m_clicked;   // of those, the ones that have clicked already
};
