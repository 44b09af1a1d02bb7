#!/usr/bin/env python3
"""Reads the window's values through the accessibility bus, as a screen reader does.

Usage: a11y_values.py VM_KRX_CFG KRX_UNIT_SIM

Runs the tool under Xvfb on a private session bus, connects it to the simulated
unit over TCP, finds every value label by its description (its caption) and
reads the unit's value from its name. Exit code 77 (skipped) only when the
accessibility bus cannot be started here.
"""
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
UNIT = "127.0.0.60"
APP_NAME = "VM_KRX_Cfg"

# The unit's live status, held still so that every value is known.
STATUS = {
    "0": 1,  # Mnet OK
    "3": 1,  # G50 link OK
    "14": 0x0013,  # G50 activity: start, found G50, cable
    "15": 0x0001,  # BACnet activity: I-Am sent
    "18": 7,  # packets pending
    "19": 2000,  # receive ring positions: 999 bytes in use, 22%
    "20": 1000,
    "21": 3,  # NIC revision
    "22": 4,  # Tx buffers, then their states
    "23": 1,
    "24": 0,
    "25": 9,
    "26": 0,
    "38": 0x0517,  # poll state 5, group 23
}


def skip(reason):
    print("SKIP: " + reason)
    sys.exit(SKIP)


def on_private_bus():
    """Re-runs the running script under its own session bus, so no desktop's bus is touched."""
    if os.environ.get("KRX_A11Y_PRIVATE_BUS") == "1":
        return
    missing = [t for t in ("dbus-run-session", "Xvfb") if not shutil.which(t)]
    if missing:
        skip("the accessibility bus cannot start here: missing " + ", ".join(missing))
    os.environ["KRX_A11Y_PRIVATE_BUS"] = "1"
    os.execvp("dbus-run-session",
              ["dbus-run-session", "--", sys.executable, os.path.abspath(sys.argv[0])] + sys.argv[1:])


def accessibility_bus_address():
    try:
        from gi.repository import Gio, GLib
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        reply = bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                              GLib.VariantType.new("(s)"), Gio.DBusCallFlags.NONE, 10000, None)
        return reply.unpack()[0]
    except Exception as e:  # any failure here means there is no bus to test through
        skip("the accessibility bus cannot start here: %s" % e)


def read_lines(proc, timeout):
    """What the process has written by now, as lines; none after the time-out.

    Reads the pipe itself: a buffered readline could keep a second line in its own
    buffer, where select() cannot see it."""
    ready, _, _ = select.select([proc.stdout], [], [], timeout)
    if not ready:
        return []
    chunk = os.read(proc.stdout.fileno(), 4096)
    return chunk.decode(errors="replace").splitlines() if chunk else []


def start_xvfb():
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp"], pass_fds=(w,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    # Xvfb writes the number and then a line break, and dies if it cannot.
    display = b""
    deadline = time.time() + 20
    while not display.endswith(b"\n") and time.time() < deadline:
        ready, _, _ = select.select([r], [], [], deadline - time.time())
        chunk = os.read(r, 16) if ready else b""
        if not chunk:
            break
        display += chunk
    os.close(r)
    display = display.decode().strip()
    if not display:
        xvfb.kill()
        skip("Xvfb did not start")
    return xvfb, ":" + display


def start_sim(sim_path, work):
    state = os.path.join(work, "unit.json")
    with open(state, "w") as f:
        json.dump({"units": {"21": STATUS}}, f)
    sim = subprocess.Popen([sim_path, "--tcp", UNIT + ":502", "--freeze-status", "--state", state,
                            "--mac", "00:0e:61:aa:bb:cc", "--firmware", "134", "--bit-switches",
                            "0x10"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    deadline = time.time() + 20
    said = []
    while time.time() < deadline:
        lines = read_lines(sim, deadline - time.time())
        if not lines:
            break
        said.extend(lines)
        if any("ready" in line for line in lines):
            return sim
    sim.kill()
    raise SystemExit("FAIL: the simulated unit did not start: " + " | ".join(said))


def wait_for(what, fn, timeout=20.0):
    deadline = time.time() + timeout
    while True:
        value = fn()
        if value:
            return value
        if time.time() > deadline:
            raise SystemExit("FAIL: timed out waiting for " + what)
        time.sleep(0.2)


class Window:
    def __init__(self, pyatspi, app):
        self.pyatspi = pyatspi
        self.app = app

    def all(self, pred, root=None):
        return self.pyatspi.utils.findAllDescendants(root or self.app, pred)

    def one(self, what, pred, root=None):
        found = self.all(pred, root)
        if len(found) != 1:
            raise SystemExit("FAIL: %d objects for %s (want one)" % (len(found), what))
        return found[0]

    def by_description(self, description):
        return self.one("description %r" % description,
                        lambda o: o.description == description)

    def by_name(self, name, role=None, root=None):
        return self.one("%s named %r" % (role or "object", name),
                        lambda o: o.name == name and role in (None, o.getRoleName()), root)

    def is_checked(self, obj):
        return obj.getState().contains(self.pyatspi.STATE_CHECKED)


def fill(field, text):
    field.queryEditableText().setTextContents(text)
    return field.queryText().getText(0, -1)


def run(app_path, sim_path):
    import pyatspi

    failures = []

    def expect(what, got, want):
        if got != want:
            failures.append("%s: got %r, want %r" % (what, got, want))

    work = tempfile.mkdtemp(prefix="krx-a11y-")
    runtime = os.path.join(work, "runtime")
    os.mkdir(runtime, 0o700)
    xvfb, display = start_xvfb()
    try:
        sim = start_sim(sim_path, work)
    except BaseException:
        # A display left running would keep the test's output open, and CTest waiting.
        xvfb.kill()
        raise
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime,
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    app = subprocess.Popen([app_path], cwd=work, env=env)
    try:
        def find_app():
            for a in pyatspi.Registry.getDesktop(0):
                if a is not None and a.name == APP_NAME:
                    return a
            return None

        w = Window(pyatspi, wait_for("the tool on the accessibility bus", find_app))

        # Before any page Get the Network page shows its initial values.
        for caption, value in (("MAC Address", "00:00:00:00:00:00"),
                               ("Firmware Version", "KT???? v?.??")):
            label = w.by_description(caption)
            expect(caption + " role", label.getRoleName(), "label")
            expect(caption + " before any Get", label.name, value)
            w.by_name(caption, "label")  # the caption stays a label of its own

        connection = w.by_name(" Connection Types ", "panel")
        for i, octet in enumerate(UNIT.split(".")):
            field = w.by_name("IP Address octet %d" % (i + 1), "text", connection)
            expect("connection octet %d" % (i + 1), fill(field, octet), octet)
        w.by_name("Via Network", "push button").queryAction().doAction(0)

        nic = w.by_description("NIC Revision ID")
        wait_for("the first status poll", lambda: nic.name == "3")

        values = {
            "NIC Revision ID": "3",
            "Received Packets Pending": "7",
            "Current Receive Buffer Usage": "22%",
            "No. of Tx Buffers": "4",
            "G50 Group Polled": "23",
            "G50 Comms Link": "G50 Comms Link OK",
            "Mnet Comms State": "Mnet Comms OK",
            "Sw-1 state": "ON",
            "Sw-1 description": "Auto mode will report as AutoHeat or AutoCool.",
            "Sw-2 state": "OFF",
            "Sw-2 description": "All Present-Value and Priority Arrays are initialised at "
                                "power-up.\nOutput object PV =\n Last Commanded PV (Highest "
                                "Priority).",
        }
        for caption, value in values.items():
            expect(caption, w.by_description(caption).name, value)

        strip = w.by_name("Tx Buffers")
        expect("Tx buffer strip", strip.description, "4 buffers: 1 busy, 2 free, 3 busy, 4 free")

        for name, value in (("Receive Buffer Usage", 22), ("G50 Poll State", 5)):
            bar = w.by_name(name, "progress bar")
            expect(name, int(bar.queryValue().currentValue), value)

        lit = {"Network Cable Connected", "Start Process", "Found G50", "Sent I-Am Msg At Startup"}
        for caption in ("Network Cable Connected", "Start Process", "Found G50",
                        "Poll Sequence Started", "Poll Sequence Completed",
                        "Sent I-Am Msg At Startup", "Foreign Device Reg. Enabled",
                        "Received Who-Is Request"):
            lamp = w.by_name(caption, "check box")
            expect(caption + " checked", w.is_checked(lamp), caption in lit)

        # Input fields are found and filled by their names.
        for i, octet in enumerate(("10", "1", "2", "3")):
            field = w.by_name("G50 IP Address octet %d" % (i + 1), "text")
            expect("G50 octet %d" % (i + 1), fill(field, octet), octet)

        # MAC and firmware are filled only by the Network page's Get; connecting leaves them.
        expect("MAC Address after connecting", w.by_description("MAC Address").name,
               "00:00:00:00:00:00")
    finally:
        app.kill()
        app.wait()
        sim.send_signal(signal.SIGTERM)
        try:
            sim.wait(10)
        except subprocess.TimeoutExpired:
            sim.kill()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)

    for f in failures:
        print("FAIL: " + f)
    if failures:
        sys.exit(1)
    print("PASS: every value read through the accessibility bus")


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    on_private_bus()
    try:
        import pyatspi  # noqa: F401
    except ImportError as e:
        skip("the accessibility bus cannot be reached from Python: %s" % e)
    accessibility_bus_address()
    run(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))


if __name__ == "__main__":
    main()
