// kelvora's command line and its start without a display, run as the program itself.

#include <QProcess>
#include <QtTest>

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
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
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << ""
                                        << "Unknown option 'bogus'";
        QTest::newRow("argument") << QStringList{"COM1"} << 2 << ""
                                  << "unexpected argument 'COM1'";
        QTest::newRow("help names the lists")
            << QStringList{"--help"} << 0 << "--location-table <dir>"
            << "";
        QTest::newRow("help names open") << QStringList{"--help"} << 0 << "--open <port>"
                                         << "";
        QTest::newRow("event list without its file") << QStringList{"--event-list"} << 2 << ""
                                                     << "Missing value after '--event-list'";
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
        QProcessEnvironment environment;
        environment.insert("PATH", qEnvironmentVariable("PATH"));
        QProcess kelvora;
        kelvora.setProcessEnvironment(environment);
        kelvora.start(QStringLiteral(KELVORA_PATH), {});
        QVERIFY(kelvora.waitForFinished(10000));
        const QString err = QString::fromLocal8Bit(kelvora.readAllStandardError());
        QCOMPARE(err.count('\n'), 1);
        QCOMPARE(err.count(". "), 0);
        QVERIFY(err.endsWith(".\n"));
        QVERIFY(err.contains("xvfb-run ./run.sh"));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
