#include "ReadingVeil.h"

#include <QApplication>
#include <QPainter>

TReadingVeil::TReadingVeil(QWidget* covered)
    : QWidget(covered->parentWidget())
    , m_covered(covered) {
    setObjectName(QStringLiteral("readingVeil"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    m_delay.setSingleShot(true);
    m_delay.setInterval(ShownAfterMs);
    connect(&m_delay, &QTimer::timeout, this, &TReadingVeil::showNow);
}

TReadingVeil::~TReadingVeil() {
    if (m_busyCursor)
        QApplication::restoreOverrideCursor();
}

void TReadingVeil::reading(const QString& file) {
    if (file != m_file) {
        m_file = file;
        update();
    }
    if (!isVisible() && !m_delay.isActive())
        m_delay.start();
}

void TReadingVeil::done() {
    m_delay.stop();
    hide();
    if (m_busyCursor) {
        m_busyCursor = false;
        QApplication::restoreOverrideCursor();
    }
}

QString TReadingVeil::note() const {
    return QStringLiteral("Wird gelesen …\n%1").arg(m_file);
}

void TReadingVeil::showNow() {
    setGeometry(m_covered->geometry());
    raise();
    show();
    if (!m_busyCursor) {
        m_busyCursor = true;
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }
}

void TReadingVeil::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor veil = palette().color(QPalette::Base);
    veil.setAlpha(200);
    painter.fillRect(rect(), veil);
    // The note in the middle, the file's path shortened in its middle where
    // the view is too narrow for it.
    const QRect room = rect().adjusted(8, 0, -8, 0);
    const QFontMetrics metrics(font());
    const QString file = metrics.elidedText(m_file, Qt::ElideMiddle, room.width());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(room, Qt::AlignCenter, QStringLiteral("Wird gelesen …\n%1").arg(file));
}
