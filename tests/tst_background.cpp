// The one way from an exception to its text: a worker started by
// Background::run hands back its value, or the text of what it threw, to the
// window thread; a handler run by runGuarded shows the same text.
#include "Background.h"
#include "Guarded.h"
#include "Messages.h"
#include "Result.h"
#include "StationError.h"

#include <QApplication>
#include <QTest>
#include <QThread>

#include <optional>
#include <stdexcept>

namespace {
// What a piece of work does: it throws one of the kinds of things code
// throws, or gives a value.
enum class Outcome { StationFailure, LibraryFailure, SomethingElse, Value };

int work(Outcome outcome) {
    switch (outcome) {
    case Outcome::StationFailure:
        throw StationError(QStringLiteral("Die Datei /srv/garderobe/ticket.ini gibt es nicht"));
    case Outcome::LibraryFailure:
        throw std::runtime_error("basic_string::_M_create");
    case Outcome::SomethingElse:
        throw 42;
    case Outcome::Value:
        break;
    }
    return 57;
}

// What came back to the window thread.
struct Answer {
    bool ok = false;
    int value = 0;
    QString error;
    bool onWindowThread = false;
};
} // namespace

Q_DECLARE_METATYPE(Outcome)

class TestBackground : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Messages::resetPresenter(); }
    void workerHandsBackValueOrText_data() { outcomes(); }
    void workerHandsBackValueOrText();
    void workWithoutValue_data() { outcomes(); }
    void workWithoutValue();
    void handlerShowsTheSameText_data() { outcomes(); }
    void handlerShowsTheSameText();

private:
    static void outcomes();
};

void TestBackground::outcomes() {
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("text"); // empty where the work succeeds
    QTest::newRow("a station error") << Outcome::StationFailure
                                     << QStringLiteral("Die Datei /srv/garderobe/ticket.ini gibt es nicht");
    QTest::newRow("a standard exception")
        << Outcome::LibraryFailure << QStringLiteral("basic_string::_M_create");
    QTest::newRow("anything else") << Outcome::SomethingElse << QStringLiteral("Unbekannter Fehler");
    QTest::newRow("no exception") << Outcome::Value << QString();
}

void TestBackground::workerHandsBackValueOrText() {
    QFETCH(Outcome, outcome);
    QFETCH(QString, text);
    QObject context;
    QThread* workerThread = nullptr;
    std::optional<Answer> answer;
    Background::run(
        &context,
        [outcome, &workerThread] {
            workerThread = QThread::currentThread();
            return work(outcome);
        },
        [&answer](Result<int> result) {
            answer = Answer{result.ok(), result.ok() ? result.value() : 0, result.error(),
                            QThread::currentThread() == qApp->thread()};
        });
    // The answer is a queued call: it comes once the window thread runs.
    QVERIFY(!answer);
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 60000);
    QVERIFY(workerThread && workerThread != qApp->thread());
    QVERIFY(answer->onWindowThread);
    QCOMPARE(answer->ok, text.isEmpty());
    QCOMPARE(answer->error, text);
    QCOMPARE(answer->value, text.isEmpty() ? 57 : 0);
}

void TestBackground::workWithoutValue() {
    QFETCH(Outcome, outcome);
    QFETCH(QString, text);
    QObject context;
    std::optional<Answer> answer;
    Background::run(
        &context, [outcome] { work(outcome); },
        [&answer](Result<void> result) {
            answer = Answer{result.ok(), 0, result.error(), true};
        },
        Background::AtExit::Abandon);
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 60000);
    QCOMPARE(answer->ok, text.isEmpty());
    QCOMPARE(answer->error, text);
}

void TestBackground::handlerShowsTheSameText() {
    QFETCH(Outcome, outcome);
    QFETCH(QString, text);
    QStringList shown;
    Messages::setPresenter([&shown](Messages::Kind kind, const QString&, const QString& message) {
        QCOMPARE(kind, Messages::Kind::Error);
        shown.append(message);
    });
    bool carriedOn = false;
    runGuarded([&] {
        work(outcome);
        carriedOn = true;
    });
    // A failing step ends the handler; its text is the error box's.
    QCOMPARE(carriedOn, text.isEmpty());
    QCOMPARE(shown, text.isEmpty() ? QStringList() : QStringList{Messages::withFullStop(text)});
}

QTEST_MAIN(TestBackground)
#include "tst_background.moc"
