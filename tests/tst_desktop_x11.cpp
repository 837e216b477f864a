// The programs as a desktop sees them, on a real X server: the window class
// that the menu entries name (StartupWMClass), Ostrim's picture on its
// windows, a second Ostrim that does not open exactly over the first; and
// what they say where the display cannot be reached.
#include "TestFiles.h"
#include "XvfbScreen.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestDesktopX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void menuEntryNamesTheWindowClass_data();
    void menuEntryNamesTheWindowClass();
    void ostrimWindowsHaveItsPicture();
    void secondOstrimOpensBesideTheFirst();
    void displayOutOfReach_data();
    void displayOutOfReach();
    void fixedWindowsOfferNoMaximise_data();
    void fixedWindowsOfferNoMaximise();

private:
    bool start(QProcess& program, const QString& binary, const QTemporaryDir& dir);
    QString logOn(QProcess& ostrim);

    XvfbScreen m_screen;
    // The DISPLAY value for the started programs; empty until initTestCase() has brought the
    // screen up.
    QString m_display;
};

void TestDesktopX11::initTestCase() {
    // A skip or a failure in initTestCase() keeps the other tests of the class from running, so
    // they need not check for the tools or the display again.
    if (!XvfbScreen::toolsPresent())
        QSKIP("Xvfb or xdotool missing: run the tests through scripts/test.sh");
    m_display = m_screen.start(QStringLiteral("1024x768x24"));
    QVERIFY2(!m_display.isEmpty(), "Xvfb did not start");
}

// Returns false if the copy or the launch fails. True only means that the process runs; its
// windows may come later, so callers go on to look for them with windowOf().
bool TestDesktopX11::start(QProcess& program, const QString& binary, const QTemporaryDir& dir) {
    // Copied into the folder as the package's programs lie beside their files.
    const QString copy = dir.filePath(QFileInfo(binary).fileName());
    // QFile::copy does not overwrite. Programs started again from the same folder, as in
    // secondOstrimOpensBesideTheFirst(), must use the copy already there.
    if (!QFile::exists(copy) && !QFile::copy(binary, copy))
        return false;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    // Set outright, since an inherited value such as offscreen would leave no X window to find.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("Windir"), dir.path());
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    // The account's own runtime folder, as a desktop session has one.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
    QDir().mkpath(dir.filePath(QStringLiteral("run")));
    // The XDG rules ask for a runtime folder that only its owner can enter, and Qt warns about
    // other permissions.
    QFile::setPermissions(dir.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    program.setProcessEnvironment(environment);
    // The program's output appears among the test's own, which helps when a window never shows up.
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(copy, {});
    return program.waitForStarted();
}

// Takes a started Ostrim through the PIN window and returns the id of the window behind it. Both
// are looked up by process id, so several running instances with equal titles are not mixed up.
// Callers check the result for being empty.
QString TestDesktopX11::logOn(QProcess& ostrim) {
    const QString logon = m_screen.windowOf(ostrim.processId(), QStringLiteral("Logon-PIN"));
    // xdotool sends the following keys to whichever window has the focus, so --sync waits until
    // the logon really has it; otherwise the first digits could be lost.
    m_screen.run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), logon});
    m_screen.run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral(GARDEROBE_DEFAULT_PIN)});
    m_screen.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    return m_screen.windowOf(ostrim.processId(), QStringLiteral("Auswertung"));
}

void TestDesktopX11::menuEntryNamesTheWindowClass_data() {
    QTest::addColumn<QString>("binary");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("title");
    QTest::newRow("Kalvo") << QStringLiteral(KALVO_PATH)
                           << QStringLiteral(PACKAGING_DIR "/example.eishalle_brammelsee.kalvo.desktop")
                           << QStringLiteral("Garderobe");
    // The same program as in the row above through another entry file, so both entries must name
    // the same class.
    QTest::newRow("Kalvo at login") << QStringLiteral(KALVO_PATH)
                                    << QStringLiteral(PACKAGING_DIR "/garderobe-kalvo-autostart.desktop")
                                    << QStringLiteral("Garderobe");
    QTest::newRow("Ostrim") << QStringLiteral(OSTRIM_PATH)
                            << QStringLiteral(PACKAGING_DIR "/example.eishalle_brammelsee.ostrim.desktop")
                            << QStringLiteral("Logon-PIN");
}

void TestDesktopX11::menuEntryNamesTheWindowClass() {
    QFETCH(QString, binary);
    QFETCH(QString, entry);
    QFETCH(QString, title);
    // MultilineOption lets ^ and $ match at each line, as the key stands somewhere inside the
    // entry file.
    const QRegularExpressionMatch named =
        QRegularExpression(QStringLiteral("^StartupWMClass=(.*)$"), QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(fileBytes(entry)));
    QVERIFY2(named.hasMatch(), qPrintable(entry));
    QTemporaryDir dir;
    QProcess program;
    QVERIFY(start(program, binary, dir));
    const QString window = m_screen.windowOf(program.processId(), title);
    QVERIFY(!window.isEmpty());
    // WM_CLASS(STRING) = "ostrim", "Ostrim": the desktop matches its first part.
    const QString wmClass =
        m_screen.run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_CLASS")});
    // The equals sign, both quotes and the comma tie the match to the whole first part: for ostrim
    // it looks for = "ostrim", and a name that fits only the second part fails.
    QVERIFY2(wmClass.contains(QStringLiteral("= \"%1\",").arg(named.captured(1))), qPrintable(wmClass));
    program.kill();
    // kill() only asks the system to end the process. Waiting keeps the QProcess from being
    // destroyed while it still runs.
    program.waitForFinished();
}

void TestDesktopX11::ostrimWindowsHaveItsPicture() {
    QTemporaryDir dir;
    QProcess ostrim;
    QVERIFY(start(ostrim, QStringLiteral(OSTRIM_PATH), dir));
    const auto hasPicture = [this](const QString& window) {
        // _NET_WM_ICON(CARDINAL) = Icon (16 x 16): ... for each size.
        const QString icon = m_screen.run(QStringLiteral("xprop"),
                                          {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_ICON")});
        return icon.contains(QStringLiteral("Icon (16 x 16)")) &&
               icon.contains(QStringLiteral("Icon (48 x 48)"));
    };
    // The logon, then the window.
    QVERIFY(hasPicture(m_screen.windowOf(ostrim.processId(), QStringLiteral("Logon-PIN"))));
    // The icon is a property of each window, so the logon having one proves nothing for the next
    // window.
    const QString window = logOn(ostrim);
    QVERIFY(!window.isEmpty());
    QVERIFY(hasPicture(window));
    ostrim.kill();
    ostrim.waitForFinished();
}

void TestDesktopX11::secondOstrimOpensBesideTheFirst() {
    QTemporaryDir dir;
    QProcess first;
    QVERIFY(start(first, QStringLiteral(OSTRIM_PATH), dir));
    const QString firstWindow = logOn(first);
    QVERIFY(!firstWindow.isEmpty());
    QProcess second;
    // Started from the same folder while the first still runs, so both instances get the same
    // Windir and XDG_RUNTIME_DIR.
    QVERIFY(start(second, QStringLiteral(OSTRIM_PATH), dir));
    const QString secondWindow = logOn(second);
    QVERIFY(!secondWindow.isEmpty());
    // Gives (-1, -1) if no position can be read. The pattern takes digits only, so a negative
    // coordinate ends there as well.
    const auto placeOf = [this](const QString& window) {
        // "Position: 381,204 (screen: 0)"
        const QString geometry =
            m_screen.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), window});
        const QRegularExpressionMatch at =
            QRegularExpression(QStringLiteral("Position: (\\d+),(\\d+)")).match(geometry);
        return at.hasMatch() ? QPoint(at.captured(1).toInt(), at.captured(2).toInt()) : QPoint(-1, -1);
    };
    const QPoint firstPlace = placeOf(firstWindow);
    const QPoint secondPlace = placeOf(secondWindow);
    // Only the first place needs this check: an unread second place of -1 would fail the
    // comparison below anyway.
    QVERIFY(firstPlace != QPoint(-1, -1));
    // Down and to the right, the first one's title bar still in sight.
    QVERIFY2(secondPlace.x() > firstPlace.x() && secondPlace.y() >= firstPlace.y() + 20,
             qPrintable(QStringLiteral("%1,%2 after %3,%4")
                            .arg(secondPlace.x())
                            .arg(secondPlace.y())
                            .arg(firstPlace.x())
                            .arg(firstPlace.y())));
    // Once the first is gone, the next one takes its place again.
    first.kill();
    // The third must not start before the first has really ended, or it could still find it there.
    first.waitForFinished();
    QProcess third;
    QVERIFY(start(third, QStringLiteral(OSTRIM_PATH), dir));
    const QString thirdWindow = logOn(third);
    // The second is still open at its shifted place, so this shows that the free spot is taken
    // again instead of the shift growing with each start.
    QCOMPARE(placeOf(thirdWindow), firstPlace);
    for (QProcess* program : {&second, &third}) {
        program->kill();
        program->waitForFinished();
    }
}

void TestDesktopX11::displayOutOfReach_data() {
    // An X display number at which no server listens.
    int free = 4000;
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(free)))
        ++free;
    const QString nowhere = QStringLiteral(":%1").arg(free);
    QTest::addColumn<QString>("binary");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM, by hand
    QTest::addColumn<QString>("said");     // a part of what it says
    const QString xGone = QStringLiteral("Die Anzeige DISPLAY=%1 ist nicht erreichbar").arg(nowhere);
    const QString waylandGone =
        QStringLiteral("Die Wayland-Anzeige WAYLAND_DISPLAY=nothing-here ist nicht erreichbar");
    QTest::newRow("Kalvo, no X server there")
        << QStringLiteral(KALVO_PATH) << "Kalvo" << nowhere << QString() << QString() << xGone;
    QTest::newRow("Ostrim, no X server there")
        << QStringLiteral(OSTRIM_PATH) << "Ostrim" << nowhere << QString() << QString() << xGone;
    QTest::newRow("Kalvo, xcb named by hand")
        << QStringLiteral(KALVO_PATH) << "Kalvo" << nowhere << QString() << "xcb" << xGone;
    QTest::newRow("Kalvo, no compositor there")
        << QStringLiteral(KALVO_PATH) << "Kalvo" << QString() << "nothing-here" << QString() << waylandGone;
    QTest::newRow("Kalvo, neither answers")
        << QStringLiteral(KALVO_PATH) << "Kalvo" << nowhere << "nothing-here" << QString() << waylandGone;
}

void TestDesktopX11::displayOutOfReach() {
    // One line in German, naming the display and why, and exit code 1: no
    // English from Qt, no advice to install the program again.
    QFETCH(QString, binary);
    QFETCH(QString, program);
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(QString, platform);
    QFETCH(QString, said);
    QTemporaryDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    if (!wayland.isEmpty())
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), wayland);
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    environment.insert(QStringLiteral("Windir"), dir.path());
    QProcess started;
    started.setProcessEnvironment(environment);
    started.start(binary, {});
    QVERIFY(started.waitForFinished(60000));
    QCOMPARE(started.exitStatus(), QProcess::NormalExit);
    QCOMPARE(started.exitCode(), 1);
    const QStringList lines =
        QString::fromUtf8(started.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith(program + QStringLiteral(" kann kein Fenster öffnen: ")),
             qPrintable(lines[0]));
    QVERIFY2(lines[0].contains(said), qPrintable(lines[0]));
    QVERIFY2(!lines[0].contains(QStringLiteral("Qt platform plugin")) &&
                 !lines[0].contains(QStringLiteral("Reinstalling")),
             qPrintable(lines[0]));
}

void TestDesktopX11::fixedWindowsOfferNoMaximise_data() {
    QTest::addColumn<QString>("binary");
    QTest::addColumn<QString>("title");
    QTest::newRow("Kalvo") << QStringLiteral(KALVO_PATH) << "Garderobe";
    QTest::newRow("the clock dialog") << QStringLiteral(KALVO_PATH) << "Datum und Uhrzeit";
    QTest::newRow("Ostrim's logon") << QStringLiteral(OSTRIM_PATH) << "Logon-PIN";
    QTest::newRow("Ostrim") << QStringLiteral(OSTRIM_PATH) << "Auswertung";
}

void TestDesktopX11::fixedWindowsOfferNoMaximise() {
    // Under a window manager (openbox): a window of a fixed size can be
    // neither maximised nor resized, whatever the frame draws.
    QFETCH(QString, binary);
    QFETCH(QString, title);
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        QSKIP("openbox missing: run the tests through scripts/test.sh");
    XvfbScreen screen;
    const QString display = screen.start(QStringLiteral("1024x768x24"));
    QVERIFY2(!display.isEmpty(), "Xvfb did not start");
    QVERIFY2(screen.startWindowManager(), "openbox did not start");
    QTemporaryDir dir;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("Windir"), dir.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(binary, {});
    QVERIFY(program.waitForStarted());
    const auto xdo = [&screen](const QStringList& arguments) {
        return screen.run(QStringLiteral("xdotool"), arguments);
    };
    if (binary == QLatin1String(OSTRIM_PATH) && title != QLatin1String("Logon-PIN")) {
        const QString logon = screen.newWindowTitled(program.processId(), QStringLiteral("Logon-PIN"));
        xdo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), logon});
        xdo({QStringLiteral("type"), QStringLiteral(GARDEROBE_DEFAULT_PIN)});
        xdo({QStringLiteral("key"), QStringLiteral("Return")});
    } else if (title == QLatin1String("Datum und Uhrzeit")) {
        // The clock button, as the operator clicks it.
        const QString station = screen.newWindowTitled(program.processId(), QStringLiteral("Garderobe"));
        xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), station, QStringLiteral("21"),
             QStringLiteral("86")});
        xdo({QStringLiteral("click"), QStringLiteral("1")});
    }
    const QString window = screen.newWindowTitled(program.processId(), title);
    QVERIFY(!window.isEmpty());
    // What the window manager allows, once it manages the window.
    QString allowed;
    QTRY_VERIFY_WITH_TIMEOUT(
        (allowed = screen.run(QStringLiteral("xprop"),
                              {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_ALLOWED_ACTIONS")}))
            .contains(QStringLiteral("_NET_WM_ACTION_CLOSE")),
        60000);
    const QString hints = screen.run(QStringLiteral("xprop"),
                                     {QStringLiteral("-id"), window, QStringLiteral("WM_NORMAL_HINTS")});
    program.kill();
    program.waitForFinished();
    for (const char* action :
         {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
        QVERIFY2(!allowed.contains(QLatin1String(action)), qPrintable(allowed));
    const QRegularExpressionMatch smallest =
        QRegularExpression(QStringLiteral("minimum size: (\\d+ by \\d+)")).match(hints);
    const QRegularExpressionMatch largest =
        QRegularExpression(QStringLiteral("maximum size: (\\d+ by \\d+)")).match(hints);
    QVERIFY2(smallest.hasMatch() && largest.hasMatch() && smallest.captured(1) == largest.captured(1),
             qPrintable(hints));
}

QTEST_GUILESS_MAIN(TestDesktopX11)
#include "tst_desktop_x11.moc"
