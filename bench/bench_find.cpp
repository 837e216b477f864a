// Finding a line in Ostrim's raw log of 2,000,000 lines (47 MB), as the find
// bar does (Ctrl+F, Enter): the time of a search through the whole log, from
// its first line to a number that stands only in its last, next to one
// memmem of the same bytes, each pair timed back to back (goal: at most 3x);
// the same for letters (any case), backward, and the search of the fast view
// itself, which also selects the place and brings it into view.
#include "BenchSupport.h"
#include "LineBuffer.h"
#include "TextArea.h"
#include "UiFonts.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    constexpr int Lines = 2000000;
    QByteArray log;
    log.reserve(Lines * 24);
    for (int number = 1; number <= Lines; ++number) {
        const QDate day = QDate(2005, 1, 1).addDays(number / 274);
        log += day.toString(QStringLiteral("dd.MM.yyyy")).toLatin1() + " 19:05:09 " +
               QByteArray::number(number) + "\r\n";
    }
    log += "31.12.2024 23:59:59 Kassensturz\r\n";
    LineBuffer buffer;
    buffer.setBytes(log);
    const QByteArray last = QByteArray::number(Lines);
    const auto memmemOf = [&](const QByteArray& needle) {
        return [&log, needle] {
            const void* volatile found =
                ::memmem(log.constData(), size_t(log.size()), needle.constData(), size_t(needle.size()));
            (void)found;
        };
    };
    std::printf("log: %d lines, %.1f MB\n", Lines, double(log.size()) / 1e6);
    struct Case {
        const char* what;
        QString needle;
        bool backward;
        QByteArray reference;
    };
    const Case cases[] = {
        {"a number in the last line, forward", QString::fromLatin1(last), false, last},
        {"letters, any case (kassensturz)", QStringLiteral("kassensturz"), false, "Kassensturz"},
        // Against a memmem through the whole log (of a text that stands nowhere).
        {"the first day, backward from the end", QStringLiteral("01.01.2005 19:05:09 1"), true, "nirgends"},
    };
    bool allFound = true;
    for (const Case& c : cases) {
        LineBuffer::Hit hit;
        const double ratio = medianRatio(
            7, [&] { hit = buffer.find(c.needle, 0, 0, c.backward); }, memmemOf(c.reference));
        const double micros = medianMicros(7, [&] { hit = buffer.find(c.needle, 0, 0, c.backward); });
        allFound = allFound && hit.line >= 0;
        std::printf("%-40s %8.1f ms, ratio to memmem %5.2f%s\n", c.what, micros / 1000, ratio,
                    hit.line >= 0 ? "" : " [not found!]");
    }
    // The fast view: search, select, scroll.
    TTextArea view;
    view.resize(262, 256);
    view.setLogBytes(log);
    view.show();
    const double inView = medianMicros(7, [&] {
        view.find(QString::fromLatin1(last), false);
        view.find(QString::fromLatin1(last), true); // and back, so that each run searches the whole log
    });
    std::printf("%-40s %8.1f ms (there and back)\n", "the fast view, Ctrl+F and Enter", inView / 1000);
    std::printf("goal: ratio <= 3 for the number\n");
    return allFound ? 0 : 1;
}
