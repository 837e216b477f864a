#pragma once

#include "RegionalDate.h"

#include <QByteArray>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <functional>
#include <vector>

inline double microsOf(const std::function<void()>& action) {
    QElapsedTimer timer;
    timer.start();
    action();
    return double(timer.nsecsElapsed()) / 1000.0;
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Median wall time of an action in microseconds.
inline double medianMicros(int runs, const std::function<void()>& action) {
    std::vector<double> times;
    times.reserve(size_t(runs));
    for (int i = 0; i < runs; ++i)
        times.push_back(microsOf(action));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The median of the ratios subject / reference, each pair timed back to back,
// so that the machine's speed drifting over the runs does not skew the ratio.
inline double medianRatio(int runs, const std::function<void()>& subject,
                          const std::function<void()>& reference) {
    std::vector<double> ratios;
    ratios.reserve(size_t(runs));
    for (int i = 0; i < runs; ++i) {
        const double referenceMicros = microsOf(reference);
        ratios.push_back(microsOf(subject) / referenceMicros);
    }
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
}

// How many tickets the generated day `i` days before the last one had.
inline int generatedDayCount(int i) {
    return 50 + i % 300;
}

// A ticket.ini of `days` consecutive days ending yesterday, as Kalvo leaves it.
inline QByteArray generatedTicketIni(const QDate& lastDay, int days) {
    QByteArray content = "[Ticket]\r\nTag=" + RegionalDate(lastDay).toLocal8Bit() + "\r\nNr=57\r\n";
    content += "[Optionen]\r\nDrucker=-1\r\n";
    for (int i = days - 1; i >= 0; --i)
        content += '[' + RegionalDate(lastDay.addDays(-i)).toLocal8Bit() +
                   "]\r\nNr=" + QByteArray::number(generatedDayCount(i)) + "\r\n";
    return content;
}

// The issue log of the same days, a line per ticket, "<date> <time> <n>".
inline QByteArray generatedIssueLog(const QDate& lastDay, int days) {
    QByteArray content;
    content.reserve(qsizetype(days) * 200 * 24);
    for (int i = days - 1; i >= 0; --i) {
        const QByteArray key = RegionalDate(lastDay.addDays(-i)).toLocal8Bit();
        for (int number = 1; number <= generatedDayCount(i); ++number)
            content += key + " 18:" + QByteArray::number(10 + number % 50) + ":00 " +
                       QByteArray::number(number) + "\r\n";
    }
    return content;
}

inline void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

inline void appendFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(content);
}

// `count` issue log lines of the day, as Kalvo appends them in an evening.
inline QByteArray issuedLines(const QDate& day, int count) {
    QByteArray lines;
    const QByteArray key = RegionalDate(day).toLocal8Bit();
    for (int number = 1; number <= count; ++number)
        lines += key + " 23:" + QByteArray::number(10 + number % 50) + ":00 " + QByteArray::number(number) +
                 "\r\n";
    return lines;
}
