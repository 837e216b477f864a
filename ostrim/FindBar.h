#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

// The find bar under the evaluation window's text: a field for what to find,
// "Weiter" and "Zurück", where the last hit stands ("Zeile 1.234") or that
// there was none, and a close button. What is typed here never reaches the
// text. Enter finds the next place, Shift+Enter the one before, Escape
// closes the bar; the text area opens it with Ctrl+F and finds with F3 and
// Shift+F3 (TTextPane).
class TFindBar : public QWidget {
    Q_OBJECT

public:
    explicit TFindBar(QWidget* parent = nullptr);

    QString needle() const;
    // Opens the bar with the field's text selected (or `suggestion`, where one is given).
    void open(const QString& suggestion);
    // Tells where the hit stands (its line, from 1), or that there was none (0).
    void showHit(qsizetype line);

    QLineEdit* field;
    QToolButton* next;
    QToolButton* previous;
    QLabel* where;
    QToolButton* closeButton;

Q_SIGNALS:
    void findRequested(bool backward);
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
