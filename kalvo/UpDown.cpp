/*
 * Pairs two arrow buttons with a line edit to step a whole number within a range. Clicks and the
 * edit's Up and Down keys both end in step(), which reads the text, adds the step and writes the
 * bounded result back.
 */
#include "UpDown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

TUpDown::TUpDown(QLineEdit* associate, int minimum, int maximum, QWidget* parent)
    : QWidget(parent)
    , m_associate(associate)
    , m_up(new QToolButton(this))
    , m_down(new QToolButton(this))
    , m_minimum(minimum)
    , m_maximum(maximum)
    , m_position(minimum) {
    for (QToolButton* arrow : {m_up, m_down}) {
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setAutoRepeat(true);
    }
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    setFocusPolicy(Qt::NoFocus);
    connect(m_up, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
    associate->installEventFilter(this);
}

// Text that is no number or out of range leaves the last good value in force: with 0 to 23 and 12
// held, a typed 99 still gives 12, and stepping up writes 13.
int TUpDown::position() const {
    bool isNumber = false;
    const int typed = m_associate->text().trimmed().toInt(&isNumber);
    if (isNumber && typed >= m_minimum && typed <= m_maximum)
        m_position = typed;
    return m_position;
}

void TUpDown::setPosition(int value) {
    m_position = qBound(m_minimum, value, m_maximum);
    m_associate->setText(QString::number(m_position));
}

void TUpDown::step(int delta) {
    setPosition(position() + delta);
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_associate && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            step(key == Qt::Key_Up ? 1 : -1);
            // Consumed here, so the edit does not handle the key too.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TUpDown::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    // The lower button takes the odd pixel: height 25 splits into 12 and 13.
    m_down->setGeometry(0, half, width(), height() - half);
}
