"""The window program on a private X display and a private session bus, read through AT-SPI as a
screen reader reads it, and driven with xdotool keys."""
import os
import subprocess
import tempfile
import time

import pyatspi

PATIENCE = 120  # seconds: a wait ends as soon as its condition holds


def wait_for(condition, what, seconds=PATIENCE):
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.1)


class XDisplay:
    def __init__(self, env_extra=None):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise AssertionError("Xvfb did not start")
                number += chunk
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.update(env_extra or {})
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: b"window id" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
            capture_output=True).stdout, "the window manager")

    def xdo(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True).stdout

    def keys(self, *keys):
        for key in keys:
            self.xdo("key", "--clearmodifiers", key)

    def shot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True)

    def close(self):
        for process in (self.wm, self.xvfb):
            process.terminate()
            process.wait()


class Program:
    """quorvex-e2e scanning `roots`, its state lines collected."""

    def __init__(self, program, display, roots, env_extra=None):
        self.tmp = tempfile.mkdtemp(prefix="quorvex-a11y-")
        self.links = os.path.join(self.tmp, "links")
        env = dict(display.env, TMPDIR=self.tmp, QUORVEX_E2E_ROOTS="\n".join(roots),
                   QUORVEX_E2E_INSTANCE="quorvex-a11y-%d" % os.getpid(), QUORVEX_E2E_LINKS=self.links)
        env.update(env_extra or {})
        self.out = open(os.path.join(self.tmp, "stdout"), "w+")
        self.process = subprocess.Popen([program], env=env, stdout=self.out, stderr=subprocess.STDOUT)

    def lines(self):
        self.out.flush()
        with open(self.out.name) as f:
            return f.read().splitlines()

    def saw(self, prefix):
        return any(line.startswith(prefix) for line in self.lines())

    def last_state(self):
        states = [line for line in self.lines() if line.startswith("state ")]
        return states[-1] if states else ""

    def opened_links(self):
        try:
            with open(self.links) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def application(self):
        return Program.find_application(self.process.pid)

    @staticmethod
    def find_application(pid):
        def find():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                try:
                    if app is not None and app.get_process_id() == pid:
                        return app
                except Exception:
                    pass
            return None
        return wait_for(find, "the program on the accessibility bus")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.out.close()


def role_name(accessible):
    return accessible.getRoleName()


def states(accessible):
    return {pyatspi.stateToString(s) for s in accessible.getState().getStates()}


def tree(accessible, depth=0, out=None):
    """(depth, role, name, description, states, accessible) of every object under `accessible`."""
    out = [] if out is None else out
    out.append((depth, role_name(accessible), accessible.name or "", accessible.description or "",
                states(accessible), accessible))
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None:
            tree(child, depth + 1, out)
    return out


def dump(nodes):
    lines = []
    for depth, role, name, description, st, _ in nodes:
        marks = ",".join(sorted(s for s in st if s in ("focusable", "focused", "busy", "sensitive")))
        text = "  " * depth + "%s %r" % (role, name)
        if description:
            text += " desc=%r" % description
        lines.append(text + " [" + marks + "]")
    return "\n".join(lines)


def frame(app, title=None):
    def find():
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            if window is not None and (title is None or window.name == title) and "showing" in states(window):
                return window
        return None
    return wait_for(find, "a window of the program")


def windows(app):
    return [app.getChildAtIndex(i) for i in range(app.childCount)
            if app.getChildAtIndex(i) is not None and "showing" in states(app.getChildAtIndex(i))]
