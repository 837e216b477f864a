#include "TextPane.h"

#include "FindBar.h"
#include "LineBuffer.h"
#include "TextArea.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QVBoxLayout>

TTextPane::TTextPane(QWidget* parent)
    : QWidget(parent) {
    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("ProtokollEditor"));
    // As the fast view: lines are not wrapped, and Tab moves on to the next control.
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editor->setTabChangesFocus(true);
    // Redo also on Ctrl+Y, as Windows programs have it, beside Ctrl+Shift+Z.
    auto* redo = new QShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Y), m_editor, nullptr, nullptr,
                               Qt::WidgetShortcut);
    connect(redo, &QShortcut::activated, m_editor, &QPlainTextEdit::redo);
    m_largeView = new TTextArea(this);
    m_largeView->setObjectName(QStringLiteral("ProtokollLargeView"));
    m_stack = new QStackedLayout;
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_editor);
    m_stack->addWidget(m_largeView);
    // The find bar under the text, taking room from it only while it is open.
    m_findBar = new TFindBar(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(m_stack, 1);
    layout->addWidget(m_findBar);
    connect(m_findBar, &TFindBar::findRequested, this, &TTextPane::find);
    connect(m_findBar, &TFindBar::closed, this, [this] { currentView()->setFocus(Qt::OtherFocusReason); });
    // Ctrl+F opens it, F3 and Shift+F3 find on, from the text or the bar.
    const auto onKeys = [this](const QKeySequence& keys, auto action) {
        auto* shortcut = new QShortcut(keys, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    onKeys(QKeySequence::Find, [this] { m_findBar->open(selectedText()); });
    onKeys(QKeySequence(Qt::Key_F3), [this] { find(false); });
    onKeys(QKeySequence(Qt::ShiftModifier | Qt::Key_F3), [this] { find(true); });
    // Not a stop of its own for Tab: the view it shows is. The two views stand
    // next to each other in the tab order, the hidden one passed over.
    setFocusPolicy(Qt::NoFocus);
    setFocusProxy(m_editor);
    QWidget::setTabOrder(m_editor, m_largeView);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &TTextPane::textChanged);
    connect(m_largeView, &TTextArea::textChanged, this, &TTextPane::textChanged);
}

QWidget* TTextPane::currentView() const {
    return m_stack->currentWidget();
}

QWidget* TTextPane::lastInTabOrder() const {
    return m_largeView;
}

void TTextPane::showView(QWidget* view) {
    if (view == currentView())
        return;
    const bool hadFocus = currentView()->hasFocus();
    m_stack->setCurrentWidget(view);
    setFocusProxy(view);
    if (hadFocus)
        view->setFocus(Qt::OtherFocusReason);
}

void TTextPane::setPlainText(const QString& text) {
    putText(text.count(QLatin1Char('\n')) + 1 > LargeTextLines, [&](bool large) {
        if (large)
            m_largeView->setPlainText(text);
        else
            m_editor->setPlainText(text);
    });
}

void TTextPane::setLines(QStringList lines) {
    putText(lines.size() > LargeTextLines, [&](bool large) {
        if (large)
            m_largeView->setLines(std::move(lines));
        else
            m_editor->setPlainText(lines.join(QLatin1Char('\n')));
    });
}

void TTextPane::setLogBytes(QByteArray bytes) {
    const qsizetype lines = bytes.count('\n') + (bytes.endsWith('\n') ? 0 : 1);
    if (lines > LargeTextLines) {
        putText(true, [&](bool) { m_largeView->setLogBytes(std::move(bytes)); });
        return;
    }
    LineBuffer buffer;
    buffer.setBytes(std::move(bytes));
    QStringList text;
    text.reserve(buffer.size());
    for (qsizetype i = 0; i < buffer.size(); ++i)
        text.append(buffer.line(i));
    setLines(std::move(text));
}

void TTextPane::putText(bool large, const std::function<void(bool large)>& fill) {
    // The view that will hold the text is the current one, and the other is
    // empty, before anyone hears that the text changed: once, with
    // toPlainText() giving the new text.
    {
        const QSignalBlocker quietEditor(m_editor);
        const QSignalBlocker quietLargeView(m_largeView);
        showView(large ? static_cast<QWidget*>(m_largeView) : m_editor);
        fill(large);
        if (large)
            m_editor->clear();
        else
            m_largeView->setLines({});
    }
    Q_EMIT textChanged();
}

QString TTextPane::toPlainText() const {
    return currentView() == m_editor ? m_editor->toPlainText() : m_largeView->toPlainText();
}

int TTextPane::blockCount() const {
    return currentView() == m_editor ? m_editor->blockCount() : m_largeView->blockCount();
}

void TTextPane::setVerticalScrollBarPolicy(Qt::ScrollBarPolicy policy) {
    m_editor->setVerticalScrollBarPolicy(policy);
    m_largeView->setVerticalScrollBarPolicy(policy);
}

QString TTextPane::selectedText() const {
    return currentView() == m_largeView ? m_largeView->selectedText() : m_editor->textCursor().selectedText();
}

bool TTextPane::find(bool backward) {
    const QString needle = m_findBar->needle();
    if (needle.isEmpty()) {
        m_findBar->open(selectedText());
        return false;
    }
    bool found = false;
    qsizetype line = 0;
    if (currentView() == m_largeView) {
        found = m_largeView->find(needle, backward);
        line = m_largeView->caret().y();
    } else {
        // Qt's own search, round the end as the fast view does.
        const QTextDocument::FindFlags flags =
            backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
        found = m_editor->find(needle, flags);
        if (!found) {
            const QTextCursor before = m_editor->textCursor();
            m_editor->moveCursor(backward ? QTextCursor::End : QTextCursor::Start);
            found = m_editor->find(needle, flags);
            if (!found)
                m_editor->setTextCursor(before);
        }
        line = m_editor->textCursor().blockNumber();
    }
    m_findBar->showHit(found ? line + 1 : 0);
    return found;
}
