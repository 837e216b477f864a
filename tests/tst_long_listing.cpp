// A period of millions of days (a typo in the year) in Ostrim's window: the
// window answers while it is listed, the text area keeps the text before it
// under its veil, the whole listing follows, and a newer period wins over it.
// A binary of its own: on a busy machine the listing alone may take minutes,
// which no other test should wait out.
#include "ListingText.h"
#include "OstrimFixture.h"
#include "ReadingVeil.h"
#include "TextPane.h"
#include "UiFonts.h"

#include <QDateEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {
// How long the listing of 2.9 million days may take on a busy machine: well
// inside the binary's limit (tests/CMakeLists.txt).
constexpr int LongListingMs = 600000;
} // namespace

class TestLongListing : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { InstallFontSubstitutes(); }
    void init() { f = std::make_unique<StationFixture>(); }
    void cleanup() { f.reset(); }

    void longPeriodKeepsWindowAnswering();

private:
    static QString listing(const QStringList& dayLines) {
        return expectedListing(dayLines).join(QLatin1Char('\n'));
    }
    std::unique_ptr<StationFixture> f;
};

void TestLongListing::longPeriodKeepsWindowAnswering() {
    StationFixture::write(f->iniPath, "[08.03.2024]\r\nNr=57\r\n[31.12.9999]\r\nNr=3\r\n");
    const auto window = startOstrim(typePin(Tfauswertung::DefaultPin()));
    QSignalSpy shown(window.get(), &Tfauswertung::listingShown);
    window->von->setDate(QDate(2024, 3, 1));
    QVERIFY(waitForText(*window));
    QCOMPARE(shown.size(), 1);
    // A typo in the year: 2.9 million days.
    const QString before = window->Protokoll->toPlainText();
    window->bis->setDate(QDate(9999, 12, 31));
    QVERIFY(window->listingPending());
    // The window answers meanwhile, and shows the previous text until the
    // new one is complete, under a veil that says what is read.
    bool answered = false;
    QTimer::singleShot(0, window.get(), [&] { answered = true; });
    QTRY_VERIFY_WITH_TIMEOUT(answered, 60000);
    const auto* veil = window->findChild<TReadingVeil*>();
    QVERIFY(veil);
    QTRY_VERIFY_WITH_TIMEOUT(veil->isVisible() || !window->listingPending(), 60000);
    if (window->listingPending()) {
        QCOMPARE(window->Protokoll->toPlainText(), before);
        QCOMPARE(veil->note(), QStringLiteral("Wird gelesen …\n%1").arg(f->iniPath));
    }
    QVERIFY(shown.wait(LongListingMs) || shown.size() == 2);
    QCOMPARE(shown.size(), 2);
    QVERIFY(!window->listingPending());
    QVERIFY(!veil->isVisible());
    QCOMPARE(window->Protokoll->toPlainText(),
             listing({QStringLiteral("  08.03.2024: 57"), QStringLiteral("  31.12.9999: 3")}));

    // A newer rebuild wins over a long one under way: the long one is never
    // shown, the newer one follows at once.
    window->von->setDate(QDate(1000, 1, 1));
    QVERIFY(window->listingPending());
    QTest::mouseClick(window->SpeedButton2, Qt::LeftButton);
    QVERIFY(window->listingPending());
    QVERIFY(shown.wait(60000) || shown.size() == 3);
    QCOMPARE(shown.size(), 3);
    QVERIFY(!window->listingPending());
    QCOMPARE(window->Protokoll->toPlainText(), listing({QStringLiteral("  08.03.2024: 57")}));
}

QTEST_MAIN(TestLongListing)
#include "tst_long_listing.moc"
