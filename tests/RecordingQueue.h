#pragma once

// A print queue that keeps every job's PDF instead of printing it, put in
// place of the print system for the length of a test: the pages that the
// programs draw are read from the PDF itself.

#include "PrintQueue.h"
#include "StationError.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

struct RecordedJob {
    QString printer;
    QByteArray pdf;
    QString title;
    PrintQueue::Options options;
};

class RecordingQueue : public PrintQueue {
public:
    struct State {
        Destinations destinations;
        QMap<QString, Paper> papers;
        QMap<QString, PrinterState> printerStates;
        QList<RecordedJob> jobs;
    };

    explicit RecordingQueue(State& state)
        : m_state(state) {}

    Destinations destinations() override { return m_state.destinations; }
    Paper paper(const QString& printerName) override { return m_state.papers.value(printerName); }
    int submit(const QString& printerName, const QByteArray& pdf, const QString& title,
               const Options& options) override {
        m_state.jobs.append({printerName, pdf, title, options});
        return int(m_state.jobs.size());
    }
    PrinterState state(const QString& printerName) override {
        return m_state.printerStates.value(printerName);
    }

private:
    State& m_state;
};

// Puts a recording queue in place while it lives. The print workers use it one
// at a time; the test reads the state once their answer is in.
struct RecordedPrinting {
    RecordingQueue::State state;
    QTemporaryDir dir;

    RecordedPrinting() {
        PrintQueue::setFactoryForTesting([this] { return std::make_unique<RecordingQueue>(state); });
    }
    ~RecordedPrinting() { PrintQueue::setFactoryForTesting({}); }

    // One printer, the default, with the given paper.
    void onePrinter(const QString& name, const PrintQueue::Paper& paper) {
        state.destinations = {{name}, name};
        state.papers.insert(name, paper);
    }

    // The PDF of job i as a file, for poppler's tools.
    QString pdfFile(qsizetype job) {
        const QString path = dir.filePath(QStringLiteral("job-%1.pdf").arg(job));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(state.jobs.value(job).pdf);
        return path;
    }
};

inline PrintQueue::Paper paperOf(QPageSize::PageSizeId id, const QMarginsF& marginsMm = {}) {
    PrintQueue::Paper paper;
    paper.defaultSize = QPageSize(id);
    paper.mediaName = QPageSize(id).key().toLatin1();
    paper.marginsMm = marginsMm;
    return paper;
}
