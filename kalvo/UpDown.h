#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// A pair of up and down arrows bound to an edit field, which together make a
// number field: the arrows and the Up and Down keys in the field step the
// value by 1 and stop at both ends; the field's text becomes the value when
// it is a whole number within the range, and any other text leaves the last
// valid value in force.
class TUpDown : public QWidget {
    Q_OBJECT

public:
    TUpDown(QLineEdit* associate, int minimum, int maximum, QWidget* parent);

    // The value, taken from the field's text as described above.
    int position() const;
    void setPosition(int value);
    void step(int delta);

    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* m_associate;
    QToolButton* m_up;
    QToolButton* m_down;
    int m_minimum;
    int m_maximum;
    mutable int m_position;
};
