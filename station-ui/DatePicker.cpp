#include "DatePicker.h"

#include "DateKey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QStyleFactory>
#include <QStyleOptionComplex>

namespace {
// The order of day, month and year in a Qt date format, and the widest each
// field can be typed.
struct Field {
    QChar kind; // 'd', 'M' or 'y'
    int width;
};

QList<Field> fieldsOf(const QString& format) {
    QList<Field> fields;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || (c != QLatin1Char('d') && c != QLatin1Char('M') && c != QLatin1Char('y')))
            continue;
        const bool known =
            std::any_of(fields.begin(), fields.end(), [c](const Field& f) { return f.kind == c; });
        if (!known)
            fields.append({c, c == QLatin1Char('y') ? 4 : 2});
    }
    return fields;
}

bool isSeparator(QChar c) {
    return !c.isLetterOrNumber() && !c.isSpace() && c.isPrint();
}
} // namespace

namespace {
// The application's style with a narrower drop-down button for the picker: a
// date field of 80 pixels otherwise leaves its last digit against (or under)
// the button. The button keeps its arrow and stays easy to hit.
class NarrowButtonStyle : public QProxyStyle {
public:
    static constexpr int ButtonWidth = 14;

    NarrowButtonStyle()
        : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        const QRect rect = QProxyStyle::subControlRect(control, option, part, widget);
        if (control != CC_ComboBox)
            return rect;
        const QRect arrow = QProxyStyle::subControlRect(control, option, SC_ComboBoxArrow, widget);
        const int gained = qMax(0, arrow.width() - ButtonWidth);
        const bool rightToLeft = option->direction == Qt::RightToLeft;
        if (part == SC_ComboBoxArrow)
            return rightToLeft ? rect.adjusted(0, 0, -gained, 0) : rect.adjusted(gained, 0, 0, 0);
        if (part == SC_ComboBoxEditField)
            return rightToLeft ? rect.adjusted(-gained, 0, 0, 0) : rect.adjusted(0, 0, gained, 0);
        return rect;
    }
};
} // namespace

TDatePicker::TDatePicker(QWidget* parent)
    : QDateEdit(parent) {
    auto* style = new NarrowButtonStyle;
    style->setParent(this);
    setStyle(style);
    setDisplayFormat(ShortDateDisplayFormat());
    setCalendarPopup(true);
}

QDate TDatePicker::typedDate(const QString& typed, bool finished, bool* complete) const {
    const QList<Field> fields = fieldsOf(displayFormat());
    if (complete)
        *complete = false;
    if (fields.size() != 3)
        return {};
    QStringList groups;
    if (std::any_of(typed.begin(), typed.end(), isSeparator)) {
        groups = typed.split(QRegularExpression(QStringLiteral("[^0-9]")));
        if (groups.size() != 3)
            return {};
        // The last field is complete when typed to its full width, or with Enter.
        if (!finished && groups[2].size() < fields[2].width)
            return {};
        if (complete)
            *complete = true;
    } else {
        // Digits only: each field at its full width.
        qsizetype position = 0;
        for (const Field& field : fields) {
            groups.append(typed.mid(position, field.width));
            position += field.width;
        }
        if (typed.size() != position)
            return {};
        if (complete)
            *complete = true;
    }
    int day = 0;
    int month = 0;
    int year = 0;
    for (qsizetype i = 0; i < 3; ++i) {
        if (groups[i].isEmpty() || groups[i].size() > fields[i].width)
            return {};
        const int value = groups[i].toInt();
        if (fields[i].kind == QLatin1Char('d'))
            day = value;
        else if (fields[i].kind == QLatin1Char('M'))
            month = value;
        else
            year = groups[i].size() <= 2 ? 2000 + value : value;
    }
    const QDate date(year, month, day);
    return date.isValid() && date >= minimumDate() && date <= maximumDate() ? date : QDate();
}

bool TDatePicker::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            stopTyping();
            const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            QWidget::focusNextPrevChild(!back);
            return true;
        }
    }
    return QDateEdit::event(event);
}

bool TDatePicker::focusNextPrevChild(bool next) {
    return QWidget::focusNextPrevChild(next);
}

void TDatePicker::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && text.size() == 1 && (text[0].isDigit() || (isSeparator(text[0]) && !m_typed.isEmpty()))) {
        m_typed += text;
        if (m_typed.size() > 12) { // no date is that long: start again
            stopTyping();
            return;
        }
        showTyped();
        takeTyped(false);
        return;
    }
    if (!m_typed.isEmpty()) {
        switch (event->key()) {
        case Qt::Key_Backspace:
            m_typed.chop(1);
            if (m_typed.isEmpty())
                stopTyping();
            else
                showTyped();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            takeTyped(true);
            stopTyping();
            return;
        case Qt::Key_Escape:
            stopTyping();
            return;
        default:
            stopTyping();
            break;
        }
    }
    QDateEdit::keyPressEvent(event);
}

void TDatePicker::focusOutEvent(QFocusEvent* event) {
    if (!m_typed.isEmpty())
        takeTyped(true);
    stopTyping();
    QDateEdit::focusOutEvent(event);
}

void TDatePicker::mousePressEvent(QMouseEvent* event) {
    stopTyping();
    QDateEdit::mousePressEvent(event);
}

void TDatePicker::showTyped() {
    const QSignalBlocker quiet(lineEdit());
    lineEdit()->setText(m_typed);
    lineEdit()->setCursorPosition(int(m_typed.size()));
}

void TDatePicker::stopTyping() {
    if (m_typed.isEmpty())
        return;
    m_typed.clear();
    // Back to the date the picker holds.
    const QSignalBlocker quiet(lineEdit());
    lineEdit()->setText(textFromDateTime(dateTime()));
}

void TDatePicker::takeTyped(bool finished) {
    bool complete = false;
    const QDate date = typedDate(m_typed, finished, &complete);
    if (!date.isValid()) {
        // A whole date that names no day (31.02.) is not taken.
        if (complete || finished)
            stopTyping();
        return;
    }
    m_typed.clear();
    setDate(date);
    const QSignalBlocker quiet(lineEdit());
    lineEdit()->setText(textFromDateTime(dateTime()));
}
