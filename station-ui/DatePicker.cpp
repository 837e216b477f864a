#include "DatePicker.h"

#include "RegionalDate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionComplex>
#include <QToolTip>

#include <functional>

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

namespace {
// The field's text editor: a plain line edit, but for a double click, which
// selects the part of the date under the mouse (the word rules of the text
// make "15.07.2025" one word), and for its colour, which says whether the
// text shown is a refused one whatever put it there.
class DateLine : public QLineEdit {
public:
    DateLine(QWidget* parent, std::function<void(int)> doubleClicked, std::function<void()> beforePaint)
        : QLineEdit(parent)
        , m_doubleClicked(std::move(doubleClicked))
        , m_beforePaint(std::move(beforePaint)) {}

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        QLineEdit::mouseDoubleClickEvent(event); // a third click still selects all
        if (event->button() == Qt::LeftButton)
            m_doubleClicked(cursorPositionAt(event->position().toPoint()));
    }
    void paintEvent(QPaintEvent* event) override {
        m_beforePaint();
        QLineEdit::paintEvent(event);
    }

private:
    std::function<void(int)> m_doubleClicked;
    std::function<void()> m_beforePaint;
};

const QColor RefusedColour(0xc0, 0x00, 0x00);
} // namespace

TDatePicker::TDatePicker(QWidget* parent)
    : QDateEdit(parent) {
    auto* style = new NarrowButtonStyle;
    style->setParent(this);
    setStyle(style);
    auto* line = new DateLine(
        this, [this](int position) { selectPartAt(position); }, [this] { updateLook(); });
    line->setObjectName(QStringLiteral("qt_spinbox_lineedit"));
    setLineEdit(line);
    // The date edit's own editing by sections off: no check of the text part
    // by part, and no answer to its changes and caret moves.
    lineEdit()->setValidator(nullptr);
    QObject::disconnect(lineEdit(), nullptr, this, nullptr);
    connect(lineEdit(), &QLineEdit::textEdited, this, &TDatePicker::edited);
    connect(lineEdit(), &QLineEdit::cursorPositionChanged, this, [this] { updateMicroFocus(); });
    setDisplayFormat(ShortDateDisplayFormat());
    setCalendarPopup(true);
}

QString TDatePicker::RefusedText(const QString& typed) {
    return QStringLiteral("Den Tag %1 gibt es nicht.").arg(typed);
}

bool TDatePicker::isRefused() const {
    return !m_refusedText.isEmpty() && lineEdit()->text() == m_refusedText;
}

QString TDatePicker::shownDate() const {
    return textFromDateTime(dateTime());
}

QDate TDatePicker::named(const QString& text) const {
    const QDate date = rules().date(text);
    return date.isValid() && date >= minimumDate() && date <= maximumDate() ? date : QDate();
}

bool TDatePicker::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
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
    if (isReadOnly()) {
        QAbstractSpinBox::keyPressEvent(event);
        return;
    }
    const QString text = event->text();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QChar typed = text.size() == 1 && !command ? text[0] : QChar();
    if (typed >= QLatin1Char('0') && typed <= QLatin1Char('9')) {
        typeDigit(typed);
        return;
    }
    if (!typed.isNull() && rules().isSeparator(typed)) {
        typeSeparator();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With nothing to take it goes on to the window, as from any other
        // field; one that took or refused a date presses nothing.
        if (lineEdit()->text() == shownDate())
            event->ignore();
        else
            take(true);
        return;
    case Qt::Key_Escape:
        if (!giveBack())
            event->ignore();
        return;
    case Qt::Key_Home:
    case Qt::Key_End:
        // The text field's own, where Shift keeps the selection's other end
        // (the spin box's starts it at the caret).
        if (!command) {
            const bool mark = event->modifiers() & Qt::ShiftModifier;
            if (event->key() == Qt::Key_Home)
                lineEdit()->home(mark);
            else
                lineEdit()->end(mark);
            return;
        }
        break;
    default:
        break;
    }
    if (!typed.isNull() && typed.isPrint())
        return; // letters and the like are no part of a date
    // Moving, selecting, Backspace, Delete, the clipboard, undo, Up and Down:
    // the text field's own, and the spin box's steps (stepBy).
    QAbstractSpinBox::keyPressEvent(event);
}

void TDatePicker::focusInEvent(QFocusEvent* event) {
    // As any text field: Tab selects the whole text, a click puts the caret
    // (QDateEdit's own selects its first part and rewrites the text).
    QAbstractSpinBox::focusInEvent(event);
}

void TDatePicker::focusOutEvent(QFocusEvent* event) {
    // The calendar and the context menu are the field's own.
    if (event->reason() != Qt::PopupFocusReason) {
        // The date named is taken; a text that names none leaves no other
        // period on the screen than the one in force.
        const QDate date = named(lineEdit()->text());
        if (date.isValid())
            showDate(date);
        else
            giveBack();
    }
    QAbstractSpinBox::focusOutEvent(event);
}

int TDatePicker::currentSectionIndex() const {
    return qBound(0, rules().partAt(lineEdit()->text(), lineEdit()->cursorPosition()), sectionCount() - 1);
}

void TDatePicker::setCurrentSectionIndex(int index) {
    const QList<TDateText::Part> parts = rules().parts(lineEdit()->text());
    if (index >= 0 && index < parts.size())
        lineEdit()->setCursorPosition(parts[index].start);
}

QDateTimeEdit::Section TDatePicker::currentSection() const {
    const QChar kind = rules().kindOf(currentSectionIndex());
    return kind == QLatin1Char('d')   ? DaySection
           : kind == QLatin1Char('M') ? MonthSection
           : kind == QLatin1Char('y') ? YearSection
                                      : NoSection;
}

void TDatePicker::setCurrentSection(Section section) {
    const TDateText dateText = rules();
    for (int i = 0; i < sectionCount(); ++i) {
        const QChar kind = dateText.kindOf(i);
        if ((kind == QLatin1Char('d') && section == DaySection) ||
            (kind == QLatin1Char('M') && section == MonthSection) ||
            (kind == QLatin1Char('y') && section == YearSection))
            setCurrentSectionIndex(i);
    }
}

QAbstractSpinBox::StepEnabled TDatePicker::stepEnabled() const {
    if (isReadOnly())
        return StepNone;
    StepEnabled enabled = StepNone;
    if (date() < maximumDate())
        enabled |= StepUpEnabled;
    if (date() > minimumDate())
        enabled |= StepDownEnabled;
    return enabled;
}

void TDatePicker::stepBy(int steps) {
    const QString text = lineEdit()->text();
    const TDateText dateText = rules();
    const int part = currentSectionIndex();
    QDate from = named(text);
    if (!from.isValid())
        from = date();
    const QChar kind = dateText.kindOf(part);
    QDate to = kind == QLatin1Char('d')   ? from.addDays(steps)
               : kind == QLatin1Char('M') ? from.addMonths(steps)
                                          : from.addYears(steps);
    to = qBound(minimumDate(), to, maximumDate());
    showDate(to);
    // The part stepped stays selected, to be stepped on or typed over.
    const QList<TDateText::Part> parts = dateText.parts(lineEdit()->text());
    if (part < parts.size())
        lineEdit()->setSelection(parts[part].start, parts[part].end - parts[part].start);
}

void TDatePicker::clear() {
    lineEdit()->selectAll();
    lineEdit()->del();
}

void TDatePicker::typeDigit(QChar digit) {
    const QLineEdit* edit = lineEdit();
    const int from = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const int to = edit->hasSelectedText() ? edit->selectionEnd() : from;
    replaceText(rules().digitTyped(edit->text(), from, to, digit));
}

void TDatePicker::typeSeparator() {
    QLineEdit* edit = lineEdit();
    const int from = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const int to = edit->hasSelectedText() ? edit->selectionEnd() : from;
    TDateText::Replacement replacement;
    if (rules().separatorTyped(edit->text(), from, to, &replacement)) {
        replaceText(replacement);
        return;
    }
    const int next = rules().nextPartStart(edit->text(), edit->cursorPosition());
    if (next >= 0)
        edit->setCursorPosition(next);
}

void TDatePicker::replaceText(const TDateText::Replacement& replacement) {
    // Through the editor, as typed: one step of its undo, and edited() follows.
    lineEdit()->setSelection(replacement.from, replacement.to - replacement.from);
    lineEdit()->insert(replacement.with);
}

void TDatePicker::selectPartAt(int position) {
    const QString text = lineEdit()->text();
    const QList<TDateText::Part> parts = rules().parts(text);
    const TDateText::Part part = parts.value(rules().partAt(text, position));
    lineEdit()->setSelection(part.start, part.end - part.start);
}

void TDatePicker::edited() {
    // Every change of the text by the person: keys, clipboard, undo.
    m_refusedText.clear();
    if (rules().isWhole(lineEdit()->text()))
        take(false);
    updateLook();
}

bool TDatePicker::take(bool finished) {
    const QString text = lineEdit()->text();
    const QDate date = named(text);
    if (date.isValid()) {
        showDate(date);
        return true;
    }
    if (finished && text.isEmpty())
        return giveBack();
    // Not taken: the text stays, in red, for the person to mend or type anew.
    m_refusedText = text;
    updateLook();
    return false;
}

void TDatePicker::showDate(const QDate& date) {
    const bool rewrite = lineEdit()->text() != textFromDateTime(QDateTime(date, time()));
    setDate(date); // says the date changed where it did
    // A shorter text ("1.3.24") is shown as the date now held, the caret at its end.
    if (rewrite)
        lineEdit()->setText(shownDate());
    updateLook();
}

bool TDatePicker::giveBack() {
    const QString shown = shownDate();
    if (lineEdit()->text() == shown)
        return false;
    lineEdit()->setText(shown);
    updateLook();
    return true;
}

void TDatePicker::updateLook() {
    // From the text shown, whatever put it there (a key, the calendar, a
    // date set by the window): red while it is the refused one.
    QLineEdit* edit = lineEdit();
    const bool refused = isRefused();
    const bool red =
        edit->testAttribute(Qt::WA_SetPalette) && edit->palette().color(QPalette::Text) == RefusedColour;
    if (refused == red)
        return;
    if (refused) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Text, RefusedColour);
        edit->setPalette(palette);
        QToolTip::showText(mapToGlobal(QPoint(0, height())), RefusedText(m_refusedText), this);
    } else {
        edit->setPalette(QPalette());
        QToolTip::hideText();
    }
}
