// A date picker of the evaluation window (TDatePicker, 80 x 21 pixels as
// "von") in a window of its own, for the tests that type into it on a real X
// server. Lines in:
//   set YYYY-MM-DD   sets the date (no "changed"), answered "set"
//   look             answered "look <date> <field's text>|<refused|plain>"
//   focus            answered "focus in-field" or "focus elsewhere"
// A button "Drucken" follows the field; "pressed" when it is.
// Lines out: "ready <x of day> <x of month> <x of year> <y>" (where each part
// of the shown date lies, in the window), "changed <date>" at each change.
#include "CommandLines.h"
#include "DatePicker.h"
#include "QtTranslations.h"
#include "UiFonts.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextStream>

#include <unistd.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InstallQtTranslations();
    InstallFontSubstitutes();
    QTextStream out(stdout);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Datumsfeld"));
    window.resize(120, 66);
    auto* picker = new TDatePicker(&window);
    picker->setGeometry(10, 10, 80, 21);
    // The next control, as "Drucken" follows the date fields: a key that
    // leaves the field would land here, and Return would press it.
    auto* next = new QPushButton(QStringLiteral("Drucken"), &window);
    next->setGeometry(10, 35, 80, 21);
    next->setDefault(true);
    QObject::connect(next, &QPushButton::clicked, [&out] { out << "pressed" << Qt::endl; });
    picker->setDate(QDate(2026, 12, 16));
    QObject::connect(picker, &QDateEdit::dateChanged, [&out](const QDate& date) {
        out << "changed " << date.toString(Qt::ISODate) << Qt::endl;
    });
    window.show();
    picker->setFocus();
    // Where the day, the month and the year of "16.12.2026" stand.
    QLineEdit* edit = picker->findChild<QLineEdit*>();
    const QFontMetrics metrics(edit->font());
    const QString text = edit->text();
    const int left = 10 + edit->x() + 2;
    const auto middleOf = [&](int from, int length) {
        return left + metrics.horizontalAdvance(text.left(from)) +
               metrics.horizontalAdvance(text.mid(from, length)) / 2;
    };
    const CommandLines input([&](const QByteArray& command) {
        const QList<QByteArray> words = command.split(' ');
        if (words.value(0) == "set") {
            const QSignalBlocker quiet(picker);
            picker->setDate(QDate::fromString(QString::fromLatin1(words.value(1)), Qt::ISODate));
            out << "set" << Qt::endl;
        } else if (words.value(0) == "look") {
            out << "look " << picker->date().toString(Qt::ISODate) << ' ' << edit->text() << '|'
                << (picker->property("refused").toBool() ? "refused" : "plain") << Qt::endl;
        } else if (words.value(0) == "focus") {
            out << "focus " << (picker->hasFocus() ? "in-field" : "elsewhere") << Qt::endl;
        }
    });
    out << "ready " << middleOf(0, 2) << ' ' << middleOf(3, 2) << ' ' << middleOf(6, 4) << ' '
        << 10 + picker->height() / 2 << Qt::endl;
    return app.exec();
}
