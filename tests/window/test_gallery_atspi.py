"""The idle gallery served to a screen reader: a request over AT-SPI must wake its frame loop.

Run inside Xvfb and a private session bus:
    run_xvfb.sh dbus-run-session -- /usr/bin/python3 test_gallery_atspi.py GALLERY

The gallery sleeps while nothing is due; its bus watcher thread wakes the loop when the
accessibility bus has a message, and the loop handles it. So pressing "Notify 通知" through
AT-SPI must make a notification appear in the tree, and switching "Dark 深色" off must be
reported, without any X input at all.
"""
import os
import subprocess
import sys
import time

os.environ["NO_AT_BRIDGE"] = "1"
import pyatspi  # noqa: E402
from gi.repository import GLib  # noqa: E402

APP_NAME = "veltrin-gallery"
events = []


def on_event(event):
    events.append((str(event.type), event.detail1, event.any_data))


def saw(kind, detail1=None, data_prefix=None):
    def match():
        for e in events:
            if not e[0].startswith(kind):
                continue
            if detail1 is not None and e[1] != detail1:
                continue
            if data_prefix is not None and not str(e[2]).startswith(data_prefix):
                continue
            return True
        return False
    return match


def pump(until, seconds=10.0):
    context = GLib.MainContext.default()
    end = time.time() + seconds
    while time.time() < end:
        while context.iteration(False):
            pass
        if until():
            return True
        time.sleep(0.01)
    return until()


def check(condition, what):
    if not condition:
        print("FAILED:", what, file=sys.stderr)
        sys.exit(1)
    print("ok:", what)


def find(root, name, role):
    return pyatspi.findDescendant(root, lambda a: a.name == name and a.getRole() == role)


def main():
    env = dict(os.environ, VELTRIN_ACCESSIBILITY="1")
    program = subprocess.Popen([sys.argv[1], "--trace"], env=env, stderr=subprocess.PIPE,
                               text=True)
    try:
        run(program)
    finally:
        if program.poll() is None:
            program.terminate()
        try:
            _, trace = program.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            program.kill()
            _, trace = program.communicate()
        frames = [line for line in trace.splitlines() if line.startswith("frame at")]
        print("%d frames drawn in all" % len(frames))


def run(program):
    for kind in ["object:state-changed", "object:children-changed", "object:announcement"]:
        pyatspi.Registry.registerEventListener(on_event, kind)
    app = None
    started = time.time()
    while app is None and time.time() - started < 30:
        check(program.poll() is None, "gallery running")
        for candidate in pyatspi.Registry.getDesktop(0):
            if candidate is not None and candidate.name == APP_NAME:
                app = candidate
        if app is None:
            time.sleep(0.1)
    check(app is not None, "gallery on the desktop")

    # The tree is walked over the bus while the gallery starts; a walk that meets a node
    # replaced in the meantime finds nothing and is repeated.
    found = {}

    def header():
        try:
            found["notify"] = find(app, "Notify 通知", pyatspi.ROLE_PUSH_BUTTON)
            found["dark"] = find(app, "Dark 深色", pyatspi.ROLE_CHECK_BOX) or find(
                app, "Dark 深色", pyatspi.ROLE_TOGGLE_BUTTON)
        except Exception:  # a node gone while walking
            return False
        return found["notify"] is not None and found["dark"] is not None

    pump(header, 30)
    notify, dark = found.get("notify"), found.get("dark")
    check(notify is not None and dark is not None, "header controls found")
    check(dark.getState().contains(pyatspi.STATE_CHECKED), "dark theme on at start")

    time.sleep(2)  # let the loop fall idle: from here on only the bus can wake it
    check(notify.queryAction().doAction(0), "Notify pressed through AT-SPI")
    check(pump(saw("object:announcement", data_prefix="通知 Notice 1")),
          "the idle gallery showed a notification (announced)")

    del events[:]
    check(dark.queryAction().doAction(0), "Dark switched through AT-SPI")
    check(pump(saw("object:state-changed:checked", detail1=0)), "the switch reports off")


if __name__ == "__main__":
    main()
