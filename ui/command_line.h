#pragma once

// kelvora's command line and the check that a window can be shown at all. Both run before the
// QApplication exists, so that --help, --version and a missing display end without a display.

#include "pane_options.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace kelvora {

// The options that change how kelvora starts. With none given it starts as it always has.
struct CommandLineOptions {
    // The event list and location table that word the TMC messages for this run; empty when
    // not given, and then those chosen in an earlier run apply.
    QString eventList;
    QString locationTable;
    PaneArguments panes;
    // The COM name of the port to open once the window shows; empty: none.
    QString openPort;
    // Show the Receiver Status window once the main window shows.
    bool showStatus = false;
    // Show the Receiver History window once the main window shows.
    bool showHistory = false;
    // Show the Decoded TMC Messages window once the main window shows.
    bool showTmcMessages = false;
    // Record the session into this file from the moment a port opens; empty: none.
    QString recordPath;
    // Replay the session in this file once the window shows; empty: none.
    QString replayPath;
};

// What the command line asks for: start with options, or print output and error and end
// with exitCode at once.
struct CommandLine {
    CommandLineOptions options;
    bool exitNow = false;
    int exitCode = 0;
    QString output;
    QString error;
};

// arguments as in argv, the program's name first.
CommandLine ParseCommandLine(const QStringList& arguments);

// The sentence that says why no window can be shown, or nothing when a display (X11 or Wayland)
// or a Qt platform of the user's choice is set.
std::optional<QString> MissingDisplay();

} // namespace kelvora
