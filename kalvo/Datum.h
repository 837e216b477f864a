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

public Q_SLOTS:
    void FormCreate();
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_sized = false;
};
