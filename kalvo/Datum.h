#pragma once

#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class TUpDown;

// "Datum und Uhrzeit": sets the computer's local date and time to the minute.
class TFdatum : public QDialog {
    Q_OBJECT

public:
    explicit TFdatum(QWidget* parent = nullptr);

    QLabel* Label1;
    QLabel* Label2;
    QDateEdit* datum;
    QLineEdit* Stunde;
    TUpDown* std;
    QLineEdit* Minute;
    TUpDown* min;
    QPushButton* Button1;
    QPushButton* Button2;

    // While the clock is being set: the dialog waits for the helper's
    // answer and stays open.
    bool setting() const { return m_setting; }

public Q_SLOTS:
    void FormCreate();
    // "Setzen": the clock is set on a worker; the dialog closes with OK
    // once the helper has answered, whatever it answered.
    void Button1Click();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_sized = false;
    bool m_setting = false;
};
