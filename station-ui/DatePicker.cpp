#include "DatePicker.h"

#include "RegionalDate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QStyleFactory>
#include <QStyleOptionComplex>
#include <QToolTip>
#include <QValidator>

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
    const bool digit = plain && text.size() == 1 && text[0].isDigit();
    const bool separator = plain && text.size() == 1 && isSeparator(text[0]);
    if (m_refused && digit)
        stopTyping(); // a refused day stays until the next date is begun
    if (m_typed.isEmpty() && !m_refused) {
        // A character taken out of the date (Backspace, Delete) begins a
        // correction, and so does a part the person selected (Shift with an
        // arrow): the digits that follow go into the part at the caret, as
        // in any date field of the desktop, not into a date typed whole.
        const bool selecting = (event->modifiers() & Qt::ShiftModifier) &&
                               (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right ||
                                event->key() == Qt::Key_Home || event->key() == Qt::Key_End);
        const bool removing = plain && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete);
        if (removing || selecting)
            m_correcting = true;
        if (separator) {
            // Not needed here: on to the next part, never out of the field.
            nextSectionInField();
            return;
        }
        if (m_correcting && (digit || removing)) {
            correct(event);
            return;
        }
    }
    if (m_correcting && digit && !m_typed.isEmpty()) {
        // Into a text the field's check let go: at the caret.
        const int at = lineEdit()->cursorPosition();
        m_typed.insert(at, text);
        {
            const QSignalBlocker quiet(lineEdit());
            lineEdit()->setText(m_typed);
            lineEdit()->setCursorPosition(at + 1);
        }
        takeTyped(false);
        if (m_typed.isEmpty())
            m_correcting = false;
        return;
    }
    if (digit || (separator && !m_typed.isEmpty() && !m_refused)) {
        if (m_typed.isEmpty())
            startTyping();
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
            if (m_typed.isEmpty()) {
                stopTyping();
            } else {
                setRefused(false);
                showTyped();
            }
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!m_refused)
                takeTyped(true);
            return;
        case Qt::Key_Escape:
            stopTyping();
            return;
        default:
            stopTyping();
            break;
        }
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape)
        m_correcting = false;
    // Enter has nothing to take here (every typed date is taken above), and
    // the spin box would announce the date as changed once more: it goes on
    // to the window, as from any other field.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    QDateEdit::keyPressEvent(event);
}

void TDatePicker::focusOutEvent(QFocusEvent* event) {
    if (!m_typed.isEmpty() && !m_refused)
        takeTyped(true);
    stopTyping();
    m_correcting = false;
    QDateEdit::focusOutEvent(event);
}

void TDatePicker::mousePressEvent(QMouseEvent* event) {
    stopTyping();
    m_correcting = false;
    QDateEdit::mousePressEvent(event);
}

void TDatePicker::correct(QKeyEvent* event) {
    const QString before = lineEdit()->text();
    const int caret = lineEdit()->cursorPosition();
    QDateEdit::keyPressEvent(event);
    if (lineEdit()->text() != before || event->key() != Qt::Key_Backspace || caret == 0)
        return;
    // The field's own check refuses a part cut short where it cannot stand
    // (a year of three digits): the character goes all the same, and the
    // date is taken once its text is whole again.
    startTyping();
    m_typed = before;
    m_typed.remove(caret - 1, 1);
    {
        const QSignalBlocker quiet(lineEdit());
        lineEdit()->setText(m_typed);
        lineEdit()->setCursorPosition(caret - 1);
    }
}

void TDatePicker::nextSectionInField() {
    const int next = currentSectionIndex() + 1;
    if (next < sectionCount()) {
        setCurrentSectionIndex(next);
        setSelectedSection(currentSection());
    }
}

void TDatePicker::startTyping() {
    // The field's own check of its text reads each half-typed date section
    // by section and, typed at a person's pace, leaves another date in the
    // field ("31.12.2026" for a refused "31.02.2024" over 16.12.2026): it is
    // off while a date is typed.
    m_validator = lineEdit()->validator();
    lineEdit()->setValidator(nullptr);
}

void TDatePicker::showTyped() {
    const QSignalBlocker quiet(lineEdit());
    lineEdit()->setText(m_typed);
    lineEdit()->setCursorPosition(int(m_typed.size()));
}

void TDatePicker::setRefused(bool refused) {
    if (m_refused == refused)
        return;
    m_refused = refused;
    setProperty("refused", refused);
    QPalette palette = lineEdit()->palette();
    palette.setColor(QPalette::Text,
                     refused ? QColor(0xc0, 0x00, 0x00) : this->palette().color(QPalette::Text));
    lineEdit()->setPalette(palette);
    if (refused)
        QToolTip::showText(mapToGlobal(QPoint(0, height())), RefusedText(m_typed), this);
    else
        QToolTip::hideText();
}

QString TDatePicker::RefusedText(const QString& typed) {
    return QStringLiteral("Den Tag %1 gibt es nicht.").arg(typed);
}

void TDatePicker::endTyping() {
    m_typed.clear();
    setRefused(false);
    // Back to the date the picker holds, its own check on again.
    {
        const QSignalBlocker quiet(lineEdit());
        lineEdit()->setText(textFromDateTime(dateTime()));
    }
    if (m_validator) {
        lineEdit()->setValidator(m_validator);
        m_validator = nullptr;
    }
}

void TDatePicker::stopTyping() {
    if (m_typed.isEmpty() && !m_refused)
        return;
    endTyping();
}

void TDatePicker::takeTyped(bool finished) {
    bool complete = false;
    const QDate date = typedDate(m_typed, finished, &complete);
    if (!date.isValid()) {
        // A whole date that names no day (31.02.) is not taken: it stays in
        // the field, marked, for the person to mend or type anew.
        if (complete || finished)
            setRefused(true);
        return;
    }
    endTyping();
    setDate(date);
    const QSignalBlocker quiet(lineEdit());
    lineEdit()->setText(textFromDateTime(dateTime()));
}
