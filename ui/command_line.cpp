/*
 * Turns the argument list into a CommandLine value and tells whether the environment names a
 * display. Nothing here prints or exits: a request that ends the program comes back with exitNow
 * set, its text in output or error, and the caller acts on it. Parsing goes through fixed stages,
 * and the first one that applies decides: parse error, stray argument, help, version, then the
 * options and their one conflict check.
 */
#include "command_line.h"

#include <QCommandLineParser>

namespace kelvora {

namespace {

constexpr int kUsageError = 2;

// Takes what follows the last slash, so /usr/bin/kelvora gives kelvora, and falls back to a fixed
// name for an empty list.
QString programName(const QStringList& arguments) {
    return arguments.isEmpty() ? QStringLiteral("kelvora") : arguments.first().section('/', -1);
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Kelvora, a test tool for serial GPS receivers with an FM tuner for RDS "
                       "and TMC.\n\nKELVORA_PORTS=COM1=/dev/ttyUSB0,COM9=/dev/pts/7 adds COM "
                       "names or replaces automatic ones. A desktop session is needed; headless, "
                       "run it under xvfb-run."));
    // Qt's own help option would add --help-all for Qt's options, which kelvora does not take.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help."));
    // The option objects stay in local variables because the same objects later serve as keys for
    // isSet and value.
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption eventList(
        QStringLiteral("event-list"),
        QStringLiteral("Word the TMC messages with the event list <file> (code and text per "
                       "line) for this run."),
        QStringLiteral("file"));
    const QCommandLineOption locationTable(
        QStringLiteral("location-table"),
        QStringLiteral("Word the TMC messages with the location table in <dir> (TMC location "
                       "table exchange format) for this run."),
        QStringLiteral("dir"));
    const QCommandLineOption open(
        QStringLiteral("open"),
        QStringLiteral("Open the port named <port> in the port list, such as COM1, once the "
                       "window shows, as choosing it and clicking Open would."),
        QStringLiteral("port"));
    const QCommandLineOption status(
        QStringLiteral("status"),
        QStringLiteral("Show the Receiver Status window (fix, satellites, RDS) beside the main "
                       "window from the start."));
    const QCommandLineOption history(
        QStringLiteral("history"),
        QStringLiteral("Show the Receiver History window (charts, deviation, signal map, time to "
                       "first fix) beside the main window from the start."));
    const QCommandLineOption tmcMessages(
        QStringLiteral("tmc-messages"),
        QStringLiteral("Show the Decoded TMC Messages window (the traffic messages in words) "
                       "beside the main window from the start."));
    const QCommandLineOption record(
        QStringLiteral("record"),
        QStringLiteral("Record the session (the port's bytes both ways, with their times) into "
                       "<file> from the moment a port opens, e.g. with --open, until it closes."),
        QStringLiteral("file"));
    const QCommandLineOption replay(
        QStringLiteral("replay"),
        QStringLiteral("Replay the recorded session in <file> in the window, with a player bar."),
        QStringLiteral("file"));
    parser.addOptions(
        {eventList, locationTable, open, status, history, tmcMessages, record, replay});
    // All options must be in the parser before parse runs, which reports an option it does not
    // know as an error.
    AddPaneOptions(parser);

    CommandLine line;
    const QString program = programName(arguments);
    // parse only reports failure, while QCommandLineParser::process would print and exit by itself
    // and needs an application object. As this check comes first, --help beside an unknown option
    // ends with the usage error, not with the help.
    if (!parser.parse(arguments)) {
        line.exitNow = true;
        line.exitCode = kUsageError;
        // Both texts go into one arg call, so a percent sign and digit inside the program's name
        // or the error text is not taken for a placeholder.
        line.error = QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n")
                         .arg(program, parser.errorText());
        return line;
    }
    if (!parser.positionalArguments().isEmpty()) {
        line.exitNow = true;
        line.exitCode = kUsageError;
        line.error = QStringLiteral("%1: unexpected argument '%2'\nTry '%1 --help' for more "
                                    "information.\n")
                         .arg(program, parser.positionalArguments().first());
        return line;
    }
    // Help and version leave exitCode at 0 and fill output instead of error. With both given, help
    // wins.
    if (parser.isSet(help)) {
        line.exitNow = true;
        // Without an application object the parser cannot know the program's name.
        line.output = parser.helpText().replace(QStringLiteral("<executable_name>"), program);
        return line;
    }
    if (parser.isSet(version)) {
        line.exitNow = true;
        line.output = QStringLiteral("%1 %2\n").arg(program, QStringLiteral(KELVORA_VERSION));
        return line;
    }
    // value returns an empty string for an option that was not given, which is what
    // CommandLineOptions defines as none. For an option given twice it returns the last value.
    line.options.eventList = parser.value(eventList);
    line.options.locationTable = parser.value(locationTable);
    line.options.panes = PaneArgumentsFrom(parser);
    line.options.openPort = parser.value(open);
    line.options.showStatus = parser.isSet(status);
    line.options.showHistory = parser.isSet(history);
    line.options.showTmcMessages = parser.isSet(tmcMessages);
    line.options.recordPath = parser.value(record);
    line.options.replayPath = parser.value(replay);
    // A replay is no port: nothing to open or record while it runs.
    for (const QCommandLineOption* other : {&open, &record}) {
        // This asks isSet and not the value, so --open= with an empty name conflicts with --replay
        // too. With both --open and --record beside --replay, the message names --open, the first
        // in the list. The options are already filled in at this point; exitNow is what tells the
        // caller not to use them.
        if (parser.isSet(replay) && parser.isSet(*other)) {
            line.exitNow = true;
            line.exitCode = kUsageError;
            line.error =
                QStringLiteral("%1: --replay cannot go with --%2\nTry '%1 --help' for more "
                               "information.\n")
                    .arg(program, other->names().constFirst());
            return line;
        }
    }
    return line;
}

// Looks only at the environment and does not try to connect, so a variable that names a dead
// display still passes. A variable that is set but empty counts as not set.
std::optional<QString> MissingDisplay() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(variable))
            return std::nullopt;
    return QStringLiteral("kelvora: Kelvora needs a desktop session and none was found (neither "
                          "DISPLAY nor WAYLAND_DISPLAY nor QT_QPA_PLATFORM is set); without one, "
                          "run it under a virtual display with xvfb-run kelvora, or xvfb-run "
                          "./run.sh in the source tree.\n");
}

} // namespace kelvora
