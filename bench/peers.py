#!/usr/bin/env python3
"""Kelvora beside its peers on one neutral harness.

Every reader under test is a process of its own on the slave side of a fresh pseudo-terminal
whose master side this harness holds (the slave side it opens only once the reader holds it):

  kelvora  the real windows (kelvora-bench-window serve), shown on a virtual X display
  kelvora-status  the same with the Receiver Status window shown beside the main window
  cutecom  Debian's CuteCom, shown on the same display, its device set in its settings file and
           opened with a click on its "Open" button (xdotool)
  gpsd     gpsd -N -n -b: parses NMEA, shows nothing
  plain    a plain blocking one-byte read loop (kelvora-bench-readloop --mode plain)
  bulk     a blocking read of up to 4096 bytes a call (kelvora-bench-readloop --mode bulk)

Flood: the stream is written as fast as the terminal takes it; the reader is done with it when
the slave's input queue (TIOCINQ on a descriptor the harness holds) is empty and stays so, and
the reader has stopped using the processor (CuteCom reads ahead into a buffer of its own and
drains the queue long before it has shown what it read). Throughput is the stream's bytes over
the time from the first write until then.
Paced: the stream is written at a wire rate in 10 ms slices. Before a paced run the reader is
warmed up: the stream's first units (--warm-up) go in as a flood and the reader settles, so
that the run measures a window that has been receiving for a while (its panes full enough
that their scroll bars no longer change with every line), not the first seconds of a fresh
one. Processor time is user plus system time from /proc of the reader process (and of the X
server, 1024x768, for the shown windows), per MB written; memory is the reader's resident set
growth over the run; wake-ups are the context switches of all the reader's threads a second.

Runs are paired and interleaved: each round runs every reader once, in an order that rotates,
and each ratio is taken within a round. Results go to stdout as key=value lines.

  peers.py --build BUILD --work DIR [--rounds N] [--quick]
"""

import argparse
import fcntl
import os
import select
import signal
import struct
import subprocess
import sys
import termios
import time
import tty

TIOCINQ = 0x541B
# The readers with windows on the X display, whose X server time is theirs too.
SHOWN = ("kelvora", "kelvora-status", "cutecom")
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def note(text):
    print("peers: " + text, file=sys.stderr, flush=True)


def emit(key, value):
    print(f"{key}={value}", flush=True)


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def cpu_seconds(pid):
    """User plus system time of a process and its waited-for children, in seconds."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return 0.0
    # Fields 14..17 of stat: utime, stime, cutime, cstime (counted from 1, pid first).
    return sum(int(x) for x in fields[11:15]) / CLOCK_TICKS


def resident_bytes(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def context_switches(pid):
    """Voluntary and involuntary context switches of all threads of a process."""
    total = 0
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/status") as f:
                total += sum(int(line.split()[1]) for line in f if "ctxt_switches" in line)
    except OSError:
        pass
    return total


def holds(pid, path):
    try:
        for fd in os.listdir(f"/proc/{pid}/fd"):
            try:
                if os.readlink(f"/proc/{pid}/fd/{fd}") == path:
                    return True
            except OSError:
                pass
    except OSError:
        pass
    return False


def waiting(fd):
    return struct.unpack("i", fcntl.ioctl(fd, TIOCINQ, b"\0\0\0\0"))[0]


class Terminal:
    """A pseudo-terminal: the master side for writing, a slave descriptor only for looking at
    the input queue. The slave starts raw, so that nothing is echoed or translated before the
    reader has set the line up."""

    def __init__(self):
        self.master, slave = os.openpty()
        self.path = os.ttyname(slave)
        tty.setraw(slave)
        # The program opens only a device that nobody else holds: the harness lets go of the
        # slave until the reader has it.
        os.close(slave)
        self.slave = -1
        os.set_blocking(self.master, False)

    def watch(self):
        """Opens the slave side again, once the reader holds it, to look at its queue."""
        self.slave = os.open(self.path, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)

    def close(self):
        os.close(self.master)
        if self.slave >= 0:
            os.close(self.slave)

    def discard_replies(self):
        # What a reader writes (gpsd probes, for one) must not fill the master's queue.
        try:
            while os.read(self.master, 65536):
                pass
        except (BlockingIOError, OSError):
            pass

    def write_some(self, data):
        try:
            return os.write(self.master, data)
        except BlockingIOError:
            return 0


class Display:
    def __init__(self, number):
        self.name = f":{number}"
        self.process = subprocess.Popen(
            ["Xvfb", self.name, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)

    def close(self):
        self.process.terminate()
        self.process.wait()


class TracedDisplay:
    """An xtrace proxy in front of a display, so that the X requests of the one client behind it
    can be counted: xtrace writes a line per request ("...:<:...: Request(n): Name ...")."""

    def __init__(self, display, number, log):
        self.name = f":{number}"
        self.log = log
        self.process = subprocess.Popen(
            ["xtrace", "-n", "-k", "-d", display.name, "-D", self.name, "-o", log],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while not os.path.exists(f"/tmp/.X11-unix/X{number}"):
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise RuntimeError("xtrace did not start")
            time.sleep(0.05)

    def requests(self):
        try:
            with open(self.log, errors="replace") as f:
                return sum(1 for line in f if ":<:" in line and "Request(" in line)
        except OSError:
            return 0

    def close(self):
        self.process.terminate()
        self.process.wait()


class Reader:
    """One reader process on a terminal."""

    def __init__(self, kind, terminal, args, display):
        self.kind = kind
        self.terminal = terminal
        env = dict(os.environ)
        env["DISPLAY"] = display.name
        env["QT_QPA_PLATFORM"] = "xcb"
        if kind == "kelvora":
            command = [args.window, "serve", "--device", terminal.path]
        elif kind == "kelvora-status":
            command = [args.window, "serve", "--device", terminal.path, "--windows", "status"]
        elif kind == "cutecom":
            home = os.path.join(args.work, "cutecom-home")
            write_cutecom_settings(home, terminal.path)
            env["HOME"] = home
            env["XDG_CONFIG_HOME"] = os.path.join(home, ".config")
            command = ["cutecom"]
        elif kind == "gpsd":
            command = ["gpsd", "-N", "-n", "-b", "-F", os.path.join(args.work, "gpsd.sock"),
                       "-S", "29471", terminal.path]
        else:
            command = [args.readloop, "--device", terminal.path, "--mode", kind]
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.pid = self.process.pid
        self.env = env
        if kind == "cutecom":
            self.open_cutecom()
        deadline = time.monotonic() + 15
        while not holds(self.pid, terminal.path):
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise RuntimeError(f"{kind} did not open {terminal.path}")
            time.sleep(0.05)
        # Let it set the line up and settle.
        time.sleep(1.0)
        terminal.watch()
        terminal.discard_replies()

    def open_cutecom(self):
        deadline = time.monotonic() + 15
        window = ""
        while not window:
            if time.monotonic() > deadline:
                raise RuntimeError("no CuteCom window")
            time.sleep(0.3)
            found = subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--pid", str(self.pid), "--name",
                 "CuteCom"], env=self.env, capture_output=True, text=True).stdout.split()
            window = found[-1] if found else ""
        time.sleep(0.5)
        # Its "Open" button, top left of the main window.
        subprocess.run(["xdotool", "mousemove", "--window", window, "50", "43", "click", "1"],
                       env=self.env, check=True)

    def cpu(self):
        return cpu_seconds(self.pid)

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def write_cutecom_settings(home, device):
    directory = os.path.join(home, ".config", "CuteCom")
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, "CuteCom5.conf"), "w") as f:
        f.write("[sessions]\n"
                "1\\BaudRate=115200\n1\\DataBits=8\n"
                f"1\\Device={device}\n"
                "1\\FlowControl=0\n1\\OpenMode=3\n1\\Parity=0\n1\\StopBits=1\n"
                "1\\autoReconnect=false\n1\\name=Default\n"
                "1\\showCtrlCharacters=false\n1\\showTimestamp=false\nsize=1\n")


def settled_cpu(reader, extra_pids):
    """The processor seconds once the reader has finished with what it read (painting the last
    lines, for one): no more than a clock tick in 200 ms, or 10 s at most. Also returns when
    the reader last used the processor: the end of its work."""
    total = lambda: reader.cpu() + sum(cpu_seconds(p) for p in extra_pids)
    own = reader.cpu()
    busy_until = time.monotonic()
    window = []
    now = total()
    for _ in range(200):
        time.sleep(0.05)
        before, now = now, total()
        mine = reader.cpu()
        if mine > own:
            busy_until = time.monotonic()
            own = mine
        window = (window + [now - before])[-4:]
        if len(window) == 4 and sum(window) <= 1.0 / CLOCK_TICKS:
            break
    return now, busy_until


def flood(terminal, reader, data, extra_pids):
    """Writes everything as fast as the terminal takes it; returns the seconds until the reader
    has done with it, the processor seconds of the reader (and extra_pids) over the run and its
    resident growth. A reader is done when it has drained the terminal's queue and stopped using
    the processor: one that reads ahead into a buffer of its own drains the queue long before it
    has shown what it read."""
    cpu0 = reader.cpu() + sum(cpu_seconds(p) for p in extra_pids)
    rss0 = resident_bytes(reader.pid)
    start = time.monotonic()
    sent = 0
    view = memoryview(data)
    while sent < len(data):
        n = terminal.write_some(view[sent:sent + 65536])
        sent += n
        if n == 0:
            terminal.discard_replies()
            select.select([], [terminal.master], [], 0.05)
    # Drained: the queue empty, and still empty 100 ms later.
    drained = None
    while True:
        if waiting(terminal.slave) == 0:
            if drained is None:
                drained = time.monotonic()
            elif time.monotonic() - drained > 0.1:
                break
        else:
            drained = None
        if time.monotonic() - start > 600:
            raise RuntimeError(f"{reader.kind} did not drain the flood")
        time.sleep(0.001)
        terminal.discard_replies()
    cpu, busy_until = settled_cpu(reader, extra_pids)
    return max(drained, busy_until) - start, cpu - cpu0, resident_bytes(reader.pid) - rss0


def warm_up(terminal, reader, data, extra_pids):
    """Floods the reader with data and waits until it has drained and settled."""
    if data:
        flood(terminal, reader, data, extra_pids)


def paced(terminal, reader, data, bytes_per_second, extra_pids):
    """Writes the stream at a wire rate; returns processor seconds (with extra_pids and the
    reader's own), resident growth and the reader's context switches a second."""
    cpu0 = reader.cpu() + sum(cpu_seconds(p) for p in extra_pids)
    own0 = reader.cpu()
    rss0 = resident_bytes(reader.pid)
    switches0 = context_switches(reader.pid)
    start = time.monotonic()
    sent = 0
    while sent < len(data):
        due = min(len(data), int((time.monotonic() - start) * bytes_per_second))
        while sent < due:
            n = terminal.write_some(data[sent:due])
            if n == 0:
                break
            sent += n
        terminal.discard_replies()
        time.sleep(0.01)
    switches = (context_switches(reader.pid) - switches0) / (time.monotonic() - start)
    cpu = settled_cpu(reader, extra_pids)[0] - cpu0
    return cpu, reader.cpu() - own0, resident_bytes(reader.pid) - rss0, switches


def simulator_stream(args, kind, units, seed):
    """The simulator's unpaced flood of the given kind, as the bytes it wrote."""
    sim = subprocess.Popen([args.sim, "--flood", str(units), "--flood-kind", kind,
                            "--wait-for-command", "--seed", str(seed)],
                           stdout=subprocess.PIPE, text=True)
    path = sim.stdout.readline().strip()
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    os.write(fd, b"\xff")
    chunks = []
    os.set_blocking(sim.stdout.fileno(), False)
    done = False
    while True:
        ready, _, _ = select.select([fd], [], [], 0.3)
        if ready:
            chunks.append(os.read(fd, 65536))
            continue
        if not done:
            line = sim.stdout.readline()
            done = line.startswith("FLOOD_DONE")
            continue
        break
    os.close(fd)
    sim.terminate()
    sim.wait()
    return b"".join(chunks)


def changing_pi_frames(count):
    """Frames of group 0A whose PI code changes with every frame; no byte is 0x3F but the
    delimiters, so every frame is ten bytes."""
    out = bytearray()
    for i in range(count):
        pi = 0x1000 + (i * 7) % 0xE000
        b = [0x00, 0x10 + i % 4, 0xE2, 0x0A, 0x41, 0x42]
        frame = bytes([pi >> 8, pi & 0xFF] + b)
        frame = frame.replace(b"\x3f", b"\x3e")
        out += b"\x3f" + frame + b"\x3f"
    return bytes(out)


def one_station(data):
    """The stream with the PI code of every RDS frame set to one station's: a receiver tuned to
    one station all day. Longer frames (command answers) stay as they are."""
    out = bytearray()
    start = 0
    while True:
        first = data.find(b"\x3f", start)
        if first < 0:
            break
        last = data.find(b"\x3f", first + 1)
        if last < 0:
            break
        out += data[start:first]
        frame = bytearray(data[first:last + 1])
        if len(frame) == 10:
            frame[1:3] = b"\xd3\x92"
        out += frame
        start = last + 1
    out += data[start:]
    return bytes(out)


def count_units(data):
    return data.count(b"\r\n") + data.count(b"\x3f") // 2


def split_at_unit(data, size):
    """The stream cut in two near size bytes, after a line end where one is near, so that the
    second part starts with a whole unit; streams of frames alone are cut after a frame."""
    if size >= len(data):
        return data, b""
    line_end = data.find(b"\n", size, size + 256)
    cut = line_end + 1 if line_end >= 0 else size - size % 10
    return data[:cut], data[cut:]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--quick", action="store_true")
    # Memory per unit at 38400 baud needs a long run: the first blocks of the panes and the
    # reader's buffers are a fixed cost that a few seconds of a slow stream do not outweigh.
    parser.add_argument("--paced-seconds", type=int,
                        help="seconds of each paced stream at 921600 baud; 1.5 times as many "
                             "at 38400 (default 8, 3 with --quick)")
    parser.add_argument("--warm-up-bytes", type=int, default=100000,
                        help="bytes of the stream flooded in before each paced run "
                             "(default 100000: some 2000 units of the mix)")
    parser.add_argument("--readers", default="kelvora,kelvora-status,cutecom,gpsd,plain,bulk")
    parser.add_argument("--tests", default="nmea,mix,frames,frames-pi,paced-nmea,paced-pi,paced-38400,paced-38400-station")
    parser.add_argument("--xrequests", action="store_true",
                        help="after the rounds, one more run of each paced test per shown "
                             "window behind xtrace, counting its X requests a second")
    args = parser.parse_args()
    args.window = os.path.join(args.build, "bench", "kelvora-bench-window")
    args.readloop = os.path.join(args.build, "bench", "kelvora-bench-readloop")
    args.sim = os.path.join(args.build, "tools", "receiver-sim", "kelvora-receiver-sim")
    os.makedirs(args.work, exist_ok=True)
    readers = args.readers.split(",")
    tests = args.tests.split(",")
    scale = 0.2 if args.quick else 1.0
    paced_seconds = args.paced_seconds or (3 if args.quick else 8)

    # Floods long enough (a second or more) that the end of a reader's work, taken from its
    # processor time in 50 ms steps, is a small part of the run.
    streams = {
        "nmea": simulator_stream(args, "nmea", int(100000 * scale), 11),
        "mix": simulator_stream(args, "mix", int(100000 * scale), 12),
    }
    streams["frames"] = simulator_stream(args, "frames", int(100000 * scale), 13)
    streams["frames-pi"] = changing_pi_frames(int(100000 * scale))
    wire = 92160
    warm = args.warm_up_bytes
    warm_ups = {}
    warm_ups["paced-nmea"], rest = split_at_unit(streams["nmea"], warm)
    streams["paced-nmea"] = rest[: wire * paced_seconds]
    warm_ups["paced-pi"], rest = split_at_unit(changing_pi_frames((warm + wire * paced_seconds) // 10), warm)
    streams["paced-pi"] = rest
    warm_ups["paced-38400"], rest = split_at_unit(streams["mix"], warm)
    streams["paced-38400"] = rest[: 3840 * paced_seconds * 3 // 2]
    warm_ups["paced-38400-station"] = one_station(warm_ups["paced-38400"])
    streams["paced-38400-station"] = one_station(streams["paced-38400"])
    rates = {"paced-nmea": wire, "paced-pi": wire, "paced-38400": 3840,
             "paced-38400-station": 3840}
    for name, data in streams.items():
        emit(f"peers.{name}.bytes", len(data))
        emit(f"peers.{name}.units", count_units(data))

    # Which readers each test applies to: gpsd parses NMEA only, so frames are not its job.
    # The status window is measured with the mix at 38400 baud, as a user watching a receiver
    # has it open.
    applies = {
        "nmea": [r for r in readers if r != "kelvora-status"],
        "mix": [r for r in readers if r not in ("gpsd", "kelvora-status")],
        "frames": [r for r in readers if r not in ("gpsd", "kelvora-status")],
        "frames-pi": [r for r in readers if r not in ("gpsd", "kelvora-status")],
        "paced-nmea": [r for r in readers if r in ("kelvora", "cutecom", "gpsd")],
        "paced-pi": [r for r in readers if r in ("kelvora", "cutecom")],
        "paced-38400": [r for r in readers if r in ("kelvora", "kelvora-status", "cutecom")],
        "paced-38400-station": [r for r in readers if r in ("kelvora", "cutecom")],
    }
    display = Display(90 + os.getpid() % 50)
    try:
        for round_index in range(args.rounds):
            for test in tests:
                order = applies[test]
                shift = round_index % len(order)
                order = order[shift:] + order[:shift]
                figures = {}
                for kind in order:
                    terminal = Terminal()
                    reader = None
                    try:
                        reader = Reader(kind, terminal, args, display)
                        shown = [display.process.pid] if kind in SHOWN else []
                        load = load_average().split()[0]
                        data = streams[test]
                        if test in rates:
                            warm_up(terminal, reader, warm_ups[test], shown)
                            cpu, own, rss, switches = paced(terminal, reader, data, rates[test],
                                                            shown)
                            mb = len(data) / 1e6
                            seconds = len(data) / rates[test]
                            figures[kind] = {"cpu_s_per_mb": cpu / mb}
                            emit(f"peers.{test}.{kind}.cpu_s_per_mb", cpu / mb)
                            # The reader's own share, without the X server.
                            emit(f"peers.{test}.{kind}.own_cpu_s_per_mb", own / mb)
                            emit(f"peers.{test}.{kind}.own_core_percent", 100 * own / seconds)
                            emit(f"peers.{test}.{kind}.wakeups_per_s", switches)
                            emit(f"peers.{test}.{kind}.rss_bytes_per_unit",
                                 rss / count_units(data))
                            note(f"round {round_index + 1} {test} {kind}: {cpu / mb:.2f} s/MB "
                                 f"(own {own / mb:.2f}), {100 * own / seconds:.2f} % of a core, "
                                 f"{switches:.0f} wake-ups/s, "
                                 f"{rss / count_units(data):.0f} B/unit, load {load}")
                        else:
                            seconds, cpu, rss = flood(terminal, reader, data, shown)
                            mbs = len(data) / seconds / 1e6
                            figures[kind] = {"mb_per_s": mbs,
                                             "cpu_s_per_mb": cpu / (len(data) / 1e6)}
                            emit(f"peers.{test}.{kind}.mb_per_s", mbs)
                            emit(f"peers.{test}.{kind}.cpu_s_per_mb", cpu / (len(data) / 1e6))
                            emit(f"peers.{test}.{kind}.rss_bytes_per_unit",
                                 rss / count_units(data))
                            note(f"round {round_index + 1} {test} {kind}: {mbs:.2f} MB/s, "
                                 f"{cpu / (len(data) / 1e6):.2f} s/MB, "
                                 f"{rss / count_units(data):.0f} B/unit, load {load}")
                        emit(f"peers.{test}.{kind}.load", load)
                        emit(f"peers.{test}.round", round_index)
                    except RuntimeError as error:
                        note(f"round {round_index + 1} {test} {kind}: {error}")
                        emit(f"peers.{test}.{kind}.failed", str(error))
                    finally:
                        if reader:
                            reader.close()
                        terminal.close()
                # Ratios within the round: each of Kelvora's runs over each other reader.
                for ours in [k for k in figures if k.startswith("kelvora")]:
                    for kind, other in figures.items():
                        if kind.startswith("kelvora"):
                            continue
                        for figure, value in other.items():
                            if value > 0:
                                emit(f"peers.{test}.ratio.{figure}.{ours}_over_{kind}",
                                     figures[ours][figure] / value)
        if args.xrequests:
            count_x_requests(args, tests, applies, streams, warm_ups, rates, display)
    finally:
        display.close()
    return 0


def count_x_requests(args, tests, applies, streams, warm_ups, rates, display):
    """X requests a second of each shown window over a paced run, each behind its own xtrace
    proxy. Not timed with the rounds: the proxy itself costs processor time."""
    for test in tests:
        if test not in rates:
            continue
        for kind in applies[test]:
            if kind not in SHOWN:
                continue
            log = os.path.join(args.work, f"xtrace-{test}-{kind}.log")
            proxy = TracedDisplay(display, display_number(display) + 1, log)
            terminal = Terminal()
            reader = None
            try:
                reader = Reader(kind, terminal, args, proxy)
                warm_up(terminal, reader, warm_ups[test], [])
                before = proxy.requests()
                paced(terminal, reader, streams[test], rates[test], [])
                seconds = len(streams[test]) / rates[test]
                per_second = (proxy.requests() - before) / seconds
                emit(f"peers.{test}.{kind}.x_requests_per_s", per_second)
                note(f"xtrace {test} {kind}: {per_second:.0f} requests/s")
            except RuntimeError as error:
                note(f"xtrace {test} {kind}: {error}")
            finally:
                if reader:
                    reader.close()
                terminal.close()
                proxy.close()


def display_number(display):
    return int(display.name.lstrip(":"))


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    sys.exit(main())
