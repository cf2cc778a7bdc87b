// The real program as a separate process for the peer comparison: its windows built as start-up
// builds them, COM1 mapped to the given device and opened as the "Open" button does, then the
// event loop until the process is ended.
//
// serve --device PATH [--windows status]
//   prints "OPEN" on stdout once the port is open; "status" shows the Receiver Status window
//   beside the main window, as a user who watches the receiver has it

#include "bench_support.h"
#include "main_window.h"
#include "measurements.h"

#include <QApplication>
#include <cstdio>

namespace kelvora::bench {

int ServeWindow(const Arguments& args) {
    MapComOne(args.Text("--device", ""));
    Windows windows;
    if (!windows.Open()) {
        Note("the port did not open");
        return 1;
    }
    if (args.Text("--windows", "main") == "status")
        windows.Form().ShowStatusWindow();
    std::printf("OPEN\n");
    std::fflush(stdout);
    return QApplication::exec();
}

} // namespace kelvora::bench
