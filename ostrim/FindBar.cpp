#include "FindBar.h"

#include "RegionalDate.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

namespace {
QToolButton* barButton(const QString& text, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    // A click on a button leaves the keyboard focus where it was, so typing in the field can go
    // on.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}
} // namespace

TFindBar::TFindBar(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("findBar"));
    setFont(QApplication::font()); // the window's, not the larger one of the text above
    field = new QLineEdit(this);
    field->setObjectName(QStringLiteral("findField"));
    field->setPlaceholderText(QStringLiteral("Suchen"));
    field->setClearButtonEnabled(false);
    previous = barButton(QStringLiteral("▲"), QStringLiteral("Zurück (Umschalt+F3)"), this);
    next = barButton(QStringLiteral("▼"), QStringLiteral("Weiter (F3)"), this);
    where = new QLabel(this);
    where->setObjectName(QStringLiteral("findWhere"));
    // Room for the longest it says.
    where->setMinimumWidth(qMax(where->fontMetrics().horizontalAdvance(QStringLiteral("Zeile 2.000.000")),
                                where->fontMetrics().horizontalAdvance(QStringLiteral("Nicht gefunden"))));
    closeButton = barButton(QStringLiteral("✕"), QStringLiteral("Schließen (Esc)"), this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(field, 1);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(where);
    layout->addWidget(closeButton);
    // Key presses for the field pass through eventFilter() first, which is how Enter and Escape
    // get their meaning here.
    field->installEventFilter(this);
    connect(next, &QToolButton::clicked, this, [this] { Q_EMIT findRequested(false); });
    connect(previous, &QToolButton::clicked, this, [this] { Q_EMIT findRequested(true); });
    connect(closeButton, &QToolButton::clicked, this, [this] {
        // Hidden before the signal goes out, so a slot called by closed() already finds the bar
        // gone.
        hide();
        Q_EMIT closed();
    });
    // The last result need not hold for a changed text, so it goes as soon as the user edits.
    connect(field, &QLineEdit::textEdited, where, &QLabel::clear);
    hide();
}

QString TFindBar::needle() const {
    return field->text();
}

void TFindBar::open(const QString& suggestion) {
    // The field has a single line, so a suggestion with a line break is passed over, as an empty
    // one is, and the previous text stays.
    if (!suggestion.isEmpty() && !suggestion.contains(QLatin1Char('\n')))
        field->setText(suggestion);
    show();
    field->setFocus(Qt::ShortcutFocusReason);
    // With everything selected, the next character typed replaces the old text.
    field->selectAll();
}

void TFindBar::showHit(qsizetype line) {
    where->setText(line > 0 ? QStringLiteral("Zeile %1").arg(RegionalLocale().toString(line))
                            : QStringLiteral("Nicht gefunden"));
}

// Returning true consumes the key, so neither the field nor the window around it acts on Enter or
// Escape; other events take the normal path. Only the Shift bit is tested for the direction,
// whatever other modifiers are held.
bool TFindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Q_EMIT findRequested(key->modifiers() & Qt::ShiftModifier);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            hide();
            Q_EMIT closed();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
