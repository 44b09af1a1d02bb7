#!/usr/bin/env python3
"""Runs `./krx run --demo` as a newcomer would, under Xvfb, and drives the window
through the accessibility bus.

Usage: demo_check.py KRX        (KRX_BUILD_DIR names the build tree to use)

The window must reach the connected state on COM1 when "Via COM Port" is pressed;
and however the tool ends (its own Exit, a crash, Ctrl+C, a signal to the script),
the simulated unit and the tool must be gone afterwards, the demo's directory
removed, and the caller's directory must hold no settings file. Exit code 77
(skipped) only when Xvfb or the accessibility bus cannot start here.
"""
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "a11y"))
from a11y_values import (APP_NAME, Window, accessibility_bus_address,  # noqa: E402
                         on_private_bus, skip, start_xvfb, wait_for)

SETTINGS = "VM_KRX_Cfg.Ini"
SIM_NIC_REVISION = "2"  # what the simulated unit's status block reports


class Proc:
    """A process by pid and start time, so that a reused pid is not taken for it."""

    def __init__(self, pid):
        self.pid = pid
        self.start = self._stat()[19]
        self.exe = os.path.basename(os.readlink("/proc/%d/exe" % pid))
        self.cwd = os.readlink("/proc/%d/cwd" % pid)

    def _stat(self):
        with open("/proc/%d/stat" % self.pid) as f:
            return f.read().rsplit(")", 1)[1].split()

    def alive(self):
        try:
            stat = self._stat()
        except OSError:
            return False
        return stat[19] == self.start and stat[0] != "Z"


def children(pid):
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            if ppid == pid:
                p = Proc(int(entry))
                found[p.exe] = p
        except (OSError, ValueError, IndexError):
            continue  # ended while we looked
    return found


def screen(w):
    """What tells connected from disconnected: the page in front, whether the
    connection page's controls show, whether "Close Connection" is offered."""
    pyatspi = w.pyatspi
    pages = w.one("the page tabs", lambda o: o.getRoleName() == "page tab list" and any(
        t.name == "Choose Connection" for t in o))
    choose = w.by_name(" Connection Types ", "panel")
    close = w.by_name("Close Connection", "menu item")
    return (pages.name, pyatspi.STATE_SHOWING in choose.getState().getStates(),
            pyatspi.STATE_ENABLED in close.getState().getStates())


DISCONNECTED = ("Choose Connection", True, False)
CONNECTED = ("Network", False, True)


def press_via_com(w, expect):
    """Presses "Via COM Port"; the window must reach the connected state."""
    nic = w.by_description("NIC Revision ID")
    expect("a status value before connecting", nic.name != SIM_NIC_REVISION)
    expect("disconnected at start: %s" % (screen(w),), screen(w) == DISCONNECTED)
    w.by_name("Via COM Port", "push button").queryAction().doAction(0)
    # The status poll runs only while connected; it brings the simulated unit's values.
    wait_for("the first status poll", lambda: nic.name == SIM_NIC_REVISION, 20)
    expect("connected: %s" % (screen(w),), screen(w) == CONNECTED)
    expect("no status panel reads ' Port: COM1'",
           len(w.all(lambda o: o.name == " Port: COM1" and o.getRoleName() == "label")) == 1)


def end_by_menu(w, krx, tool):
    """The user's way out: File > Close Connection, then File > Exit."""
    w.by_name("Close Connection", "menu item").queryAction().doAction(0)
    wait_for("the connection to close", lambda: screen(w) == DISCONNECTED)
    w.by_name("Exit", "menu item").queryAction().doAction(0)


CASES = [
    # (how the tool ends, whether the window is driven through the accessibility bus
    # and connected first, what ends it, the script's exit status). Only the first one
    # needs the bus: the others check what the script leaves behind, and a registry that
    # still lists an application just killed can be slow to answer on a loaded machine.
    ("the tool's own Exit", True, end_by_menu, 0),
    ("the tool crashes", False, lambda w, krx, tool: os.kill(tool.pid, signal.SIGABRT),
     128 + signal.SIGABRT),
    ("Ctrl+C in the terminal", False, lambda w, krx, tool: os.killpg(krx.pid, signal.SIGINT),
     128 + signal.SIGINT),
    ("SIGTERM to the script alone", False,
     lambda w, krx, tool: os.kill(krx.pid, signal.SIGTERM), 128 + signal.SIGTERM),
]


def no_core():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def run_case(pyatspi, krx_path, env, scratch, case):
    name, watched, end, want_rc = case
    failures = []

    def expect(what, ok):
        if not ok:
            failures.append("%s: %s" % (name, what))

    caller = tempfile.mkdtemp(prefix="caller-", dir=scratch)
    log_path = os.path.join(scratch, "krx.log")
    with open(log_path, "w") as log:
        # A session of its own, as a terminal gives a command: Ctrl+C goes to the group.
        krx = subprocess.Popen([krx_path, "run", "--demo"], cwd=caller, env=env, stdout=log,
                               stderr=subprocess.STDOUT, start_new_session=True,
                               preexec_fn=no_core)
    procs = {}
    try:
        def started():
            if krx.poll() is not None:
                with open(log_path) as f:
                    raise SystemExit("FAIL: %s: ./krx run --demo ended (exit %s):\n%s"
                                     % (name, krx.returncode, f.read()[-2000:]))
            procs.update(children(krx.pid))
            return "vm_krx_cfg" in procs and "krx-unit-sim" in procs

        wait_for("the tool and the simulated unit", started, 90)
        tool, sim = procs["vm_krx_cfg"], procs["krx-unit-sim"]
        demo_dir = tool.cwd
        expect("the tool runs in the caller's directory", demo_dir != caller)
        expect("the demo's directory holds no settings file",
               os.path.isfile(os.path.join(demo_dir, SETTINGS)))

        w = None
        if watched:
            def find_app():
                for a in pyatspi.Registry.getDesktop(0):
                    try:
                        if a is not None and a.get_process_id() == tool.pid and a.name == APP_NAME:
                            return a
                    except Exception:  # an application that has just ended
                        continue
                return None

            w = Window(pyatspi, wait_for("the tool on the accessibility bus", find_app, 60))
            # COM1 is picked, and its tooltip names the simulated unit's pseudo-terminal.
            ports = w.one("the COM port list", lambda o: o.getRoleName() == "combo box")
            link = os.path.join(demo_dir, "com1")
            expect("the COM port list shows %r, not COM1" % ports.name, ports.name == "COM1")
            expect("COM1 is %r" % ports.description,
                   ports.description == "COM1: %s (KRX_COM1)" % link)
            expect("%s is not a pseudo-terminal" % link,
                   os.path.realpath(link).startswith("/dev/pts/"))
            # As root the simulated unit also serves 127.0.0.1:502, and "Via Network" is set to
            # it, unless another program holds that port (another test may, and the script says so).
            panel = w.by_name(" Connection Types ", "panel")
            address = [int(w.by_name("IP Address octet %d" % i, "text", panel).queryText()
                           .getText(0, -1)) for i in range(1, 5)]
            with open(log_path) as f:
                served = os.geteuid() == 0 and "127.0.0.1:502 cannot be served" not in f.read()
            want = [127, 0, 0, 1] if served else [192, 168, 1, 1]
            expect("the address is %s, want %s" % (address, want), address == want)
            press_via_com(w, expect)
        else:
            time.sleep(2)  # the window on its way up
        end(w, krx, tool)
        try:
            rc = krx.wait(15)
        except subprocess.TimeoutExpired:
            raise SystemExit("FAIL: %s: ./krx run --demo still runs 15 s after the end" % name)
        expect("exit status %d, want %d" % (rc, want_rc), rc == want_rc)
        expect("the simulated unit still runs", not sim.alive())
        expect("the tool still runs", not tool.alive())
        expect("the demo's directory %s is left" % demo_dir,
               os.path.dirname(demo_dir) == scratch and not os.path.exists(demo_dir))
        expect("the caller's directory got %s" % os.listdir(caller), not os.listdir(caller))
    finally:
        if krx.poll() is None:
            os.killpg(krx.pid, signal.SIGTERM)
            try:
                krx.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(krx.pid, signal.SIGKILL)
                krx.wait()
        for p in procs.values():
            if p.alive():
                os.kill(p.pid, signal.SIGKILL)
    if failures:
        with open(log_path) as f:
            sys.stdout.write(f.read()[-2000:])
    return failures


def run(krx_path):
    import pyatspi

    scratch = tempfile.mkdtemp(prefix="krx-demo-check-")
    runtime = os.path.join(scratch, "runtime")
    os.mkdir(runtime, 0o700)
    xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime,
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    env.pop("KRX_COM1", None)
    # The demo's directory goes there too, so a failed run leaves nothing behind.
    env["TMPDIR"] = scratch
    failures = []
    try:
        for case in CASES:
            began = time.time()
            failures += run_case(pyatspi, krx_path, env, scratch, case)
            print("%s: %.1f s" % (case[0], time.time() - began))
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(scratch, ignore_errors=True)
    for f in failures:
        print("FAIL: " + f)
    if failures:
        sys.exit(1)
    print("PASS: connected on COM1; nothing left behind in %d ways of ending" % len(CASES))


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    on_private_bus()
    try:
        import pyatspi  # noqa: F401
    except ImportError as e:
        skip("the accessibility bus cannot be reached from Python: %s" % e)
    accessibility_bus_address()
    run(os.path.abspath(sys.argv[1]))


if __name__ == "__main__":
    main()
