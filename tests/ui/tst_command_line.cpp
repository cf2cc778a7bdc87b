// kelvora's command line and its start without a display, run as the program itself.

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

// Starts the built program at KELVORA_PATH as a child process and judges it from outside, by its
// exit code and by what it writes to its two output streams. The table rows drive runs that have
// to end by themselves before a window exists, and a separate run checks the form of the message
// about the missing display. The last test goes the other way: it plants bad settings in a
// temporary home, expects the warnings and a program that keeps running, then ends it with
// SIGTERM. Each run builds its own process and environment, so the tests share no state.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    // An empty output or error column demands that the stream stays silent; other text only has to
    // occur in it. One row carries one text per stream, so --help is run again for each option
    // looked for.
    void endsBeforeAnyWindow_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("error");

        QTest::newRow("help") << QStringList{"--help"} << 0 << "--version"
                              << "";
        QTest::newRow("short help") << QStringList{"-h"} << 0 << "Usage: "
                                    << "";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "kelvora " KELVORA_VERSION "\n"
                                 << "";
        QTest::newRow("no display") << QStringList{} << 1 << ""
                                    << "desktop session and none was found";
        // These rows run without a display too, yet expect 2 and not the 1 of "no display", so the
        // arguments must be judged before the display is looked for.
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << ""
                                        << "Unknown option 'bogus'";
        QTest::newRow("argument") << QStringList{"COM1"} << 2 << ""
                                  << "unexpected argument 'COM1'";
        QTest::newRow("help names the lists")
            << QStringList{"--help"} << 0 << "--location-table <dir>"
            << "";
        QTest::newRow("help names open") << QStringList{"--help"} << 0 << "--open <port>"
                                         << "";
        QTest::newRow("help names status") << QStringList{"--help"} << 0 << "--status"
                                           << "";
        QTest::newRow("event list without its file") << QStringList{"--event-list"} << 2 << ""
                                                     << "Missing value after '--event-list'";
        QTest::newRow("replay with open")
            << QStringList{"--replay", "s.pcapng", "--open", "COM1"} << 2 << ""
            << "--replay cannot go with --open";
        QTest::newRow("replay with record")
            << QStringList{"--record", "r.pcapng", "--replay", "s.pcapng"} << 2 << ""
            << "--replay cannot go with --record";
    }
    // Without DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM, where Qt itself would abort.
    void endsBeforeAnyWindow() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QString, error);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(variable));
        QProcess kelvora;
        kelvora.setProcessEnvironment(environment);
        kelvora.start(QStringLiteral(KELVORA_PATH), arguments);
        QVERIFY(kelvora.waitForFinished(10000));
        const QString out = QString::fromLocal8Bit(kelvora.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(kelvora.readAllStandardError());
        // Checked before the exit code, which means something only after a normal exit; an abort
        // inside Qt would show here as a crash.
        QCOMPARE(kelvora.exitStatus(), QProcess::NormalExit);
        QCOMPARE(kelvora.exitCode(), exitCode);
        if (output.isEmpty())
            QVERIFY2(out.isEmpty(), qPrintable(out));
        else
            QVERIFY2(out.contains(output), qPrintable(out));
        if (error.isEmpty())
            QVERIFY2(err.isEmpty(), qPrintable(err));
        else
            QVERIFY2(err.contains(error), qPrintable(err));
    }

    // The one sentence says what is missing and how to run headless.
    void missingDisplayIsOneSentence() {
        // Built up from an empty environment with PATH added, so no display variable is handed on.
        QProcessEnvironment environment;
        environment.insert("PATH", qEnvironmentVariable("PATH"));
        QProcess kelvora;
        kelvora.setProcessEnvironment(environment);
        kelvora.start(QStringLiteral(KELVORA_PATH), {});
        QVERIFY(kelvora.waitForFinished(10000));
        const QString err = QString::fromLocal8Bit(kelvora.readAllStandardError());
        // "A. B." on one line has a single newline but fails the next check on its ". ". The dot
        // in "./run.sh" does not count there, as no blank follows it.
        QCOMPARE(err.count('\n'), 1);
        QCOMPARE(err.count(". "), 0);
        QVERIFY(err.endsWith(".\n"));
        QVERIFY(err.contains("xvfb-run ./run.sh"));
    }

    // What goes wrong at start (a bad setting, a remembered list that is gone, logs that cannot
    // be made) is said, and the window starts all the same and runs until it is ended.
    void startsDespiteWhatTheStartFinds() {
        QTemporaryDir home;
        QSettings settings(home.filePath("Kelvora/Kelvora.conf"), QSettings::IniFormat);
        settings.setValue("Panes/Lines", "abc");
        settings.setValue("TmcWording/EventList", home.filePath("gone/events.txt"));
        // Writes the file now; otherwise the child could start before the settings are on disk.
        settings.sync();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_CONFIG_HOME", home.path());
        QProcess kelvora;
        kelvora.setProcessEnvironment(environment);
        // Runs in the child before the program is loaded. A blocked or ignored SIGTERM is
        // inherited across that step, and terminate() below would then have no effect.
        kelvora.setChildProcessModifier([] {
            sigset_t term;
            sigemptyset(&term);
            sigaddset(&term, SIGTERM);
            sigprocmask(SIG_UNBLOCK, &term, nullptr);
            std::signal(SIGTERM, SIG_DFL);
        });
        kelvora.start(QStringLiteral(KELVORA_PATH), {"--log-dir", "/proc"});
        QVERIFY(kelvora.waitForStarted(5000));
        QByteArray err;
        // Each read returns only what is new, so the pieces are added up until three lines have
        // arrived.
        QTRY_VERIFY_WITH_TIMEOUT((err += kelvora.readAllStandardError()).count('\n') >= 3, 10000);
        QVERIFY2(err.contains("kelvora: The setting Panes/Lines must be a number") &&
                     err.contains("kelvora: Cannot log to 3 files in /proc: ") &&
                     err.contains("kelvora: Cannot read the event list"),
                 err.constData());
        QVERIFY2(!kelvora.waitForFinished(500), err.constData());
        kelvora.terminate();
        QVERIFY(kelvora.waitForFinished(10000));
        QCOMPARE(kelvora.exitStatus(), QProcess::NormalExit);
        // 128 + 15 = 143 with a normal exit means the program caught SIGTERM and returned by
        // itself; death by the signal would count as a crash.
        QCOMPARE(kelvora.exitCode(), 128 + SIGTERM);
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
