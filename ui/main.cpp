#include "command_line.h"
#include "data_window.h"
#include "error_display.h"
#include "main_window.h"
#include "quit_on_signal.h"

#include <QApplication>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <cstdio>

namespace {

void centreOnScreen(QWidget& window) {
    QRect area = window.screen()->availableGeometry();
    QRect frame = window.frameGeometry();
    frame.moveCenter(area.center());
    window.move(frame.topLeft());
}

QStringList argumentList(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Writes what the command line asked for and returns its exit code.
int finish(const kelvora::CommandLine& line) {
    std::fputs(line.output.toLocal8Bit().constData(), stdout);
    std::fputs(line.error.toLocal8Bit().constData(), stderr);
    return line.exitCode;
}

} // namespace

int main(int argc, char* argv[]) {
    const kelvora::CommandLine line = kelvora::ParseCommandLine(argumentList(argc, argv));
    if (line.exitNow)
        return finish(line);
    // Qt would abort without a display; say what is missing instead.
    if (const auto missing = kelvora::MissingDisplay()) {
        std::fputs(missing->toLocal8Bit().constData(), stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(kelvora::kApplicationTitle);
    QApplication::setOrganizationName(kelvora::kApplicationTitle);
    // Lives until the end of main, so that a signal during the shutdown cannot cut it short.
    kelvora::QuitOnSignal quitOnSignal;
    QString error;
    QStringList problems;
    const QSettings settings(kelvora::kApplicationTitle, kelvora::kApplicationTitle);
    if (settings.status() != QSettings::NoError)
        problems << QStringLiteral("The settings file %1 could not be read; the defaults apply")
                        .arg(settings.fileName());
    const std::optional<kelvora::PaneOptions> paneOptions =
        kelvora::ReadPaneOptions(line.options.panes, settings, error, problems);
    if (!paneOptions) {
        std::fprintf(stderr, "kelvora: %s\n", qPrintable(error));
        return 2;
    }
    try {
        kelvora::TForm1 form1;
        problems << form1.ApplyPaneOptions(*paneOptions);
        auto* form2 = new kelvora::TForm2(form1);
        form1.SetDataWindow(form2);
        problems << form2->LoadStartupWording(line.options.eventList, line.options.locationTable);
        // Said on stderr for scripts as well, and in the window once it shows.
        for (const QString& problem : problems)
            std::fprintf(stderr, "kelvora: %s\n", qPrintable(problem));
        QTimer::singleShot(0, &form1, [&form1, &problems] { form1.ShowStartupProblems(problems); });
        quitOnSignal.SetWindow(&form1);
        centreOnScreen(form1);
        form1.show();
        if (line.options.showStatus)
            form1.ShowStatusWindow();
        if (line.options.showHistory)
            form1.ShowHistoryWindow();
        if (line.options.showTmcMessages)
            form1.ShowTmcMessagesWindow();
        if (!line.options.recordPath.isEmpty())
            form1.RecordOnOpen(line.options.recordPath);
        if (!line.options.replayPath.isEmpty())
            form1.OpenSessionAtStart(line.options.replayPath);
        if (!line.options.openPort.isEmpty() && !form1.OpenAtStart(line.options.openPort)) {
            std::fprintf(stderr, "kelvora: no port %s in the port list\n",
                         qPrintable(line.options.openPort));
            return 2;
        }
        QApplication::exec();
    } catch (const std::exception& error) {
        kelvora::ShowApplicationError(nullptr, QString::fromUtf8(error.what()));
        return 1;
    } catch (...) {
        kelvora::ShowApplicationError(nullptr, QString());
        return 1;
    }
    // 128 plus the signal's number after SIGTERM, SIGINT or SIGHUP, as a shell reports a
    // process that a signal ended, although the port and the logs were closed as usual.
    return quitOnSignal.ExitCode();
}
