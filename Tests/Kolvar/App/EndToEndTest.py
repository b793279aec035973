#!/usr/bin/env python3
"""A new user's first pair, end to end, with real input under Xvfb.

Starts the real app (kolvar-e2e: kolvar with a probe that describes the
window in a file and delivers the clicks asked of it), adds a pair with
Ctrl+N, clicks each folder tile and types the folder's path into the
desktop's folder chooser, waits for the preview, syncs with Ctrl+S, and
checks the files on disk. The keys go through the X server with xdotool,
as a user's would.

usage: EndToEndTest.py PATH_TO_KOLVAR_E2E
Exits 77 (skipped) when xvfb-run or xdotool is missing.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIPPED = 77


def wait_for(what, check, timeout=20.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


def xdotool(*args, timeout=10):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True,
                          timeout=timeout).stdout.strip()


def window_named(title):
    def find():
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                               capture_output=True, text=True).stdout.split()
        return found[0] if found else None
    return wait_for("a window named " + title, find)


class App:
    def __init__(self, program, root):
        self.probe = os.path.join(root, "probe.json")
        env = dict(os.environ)
        for name in ("DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP"):
            env.pop(name, None)
        env.update({
            "HOME": os.path.join(root, "home"),
            "XDG_DATA_HOME": os.path.join(root, "data"),
            "XDG_CONFIG_HOME": os.path.join(root, "config"),
            "XDG_RUNTIME_DIR": os.path.join(root, "run"),
            "QT_QPA_PLATFORM": "xcb",
        })
        os.makedirs(env["HOME"])
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        self.process = subprocess.Popen([program, "--probe", self.probe], env=env)

    def state(self):
        try:
            with open(self.probe) as file:
                return json.load(file)
        except (OSError, ValueError):
            return None

    def wait(self, what, check, timeout=20.0):
        def probe():
            if self.process.poll() is not None:
                raise AssertionError("the app ended with %d" % self.process.returncode)
            state = self.state()
            return state if state and check(state) else None
        return wait_for(what, probe, timeout)

    def focus_main_window(self):
        xdotool("windowfocus", "--sync", self.main_window)

    def choose(self, source, folder):
        tile = next(t for t in self.state()["tiles"] if t["source"] == source)
        with open(self.probe + ".click", "w") as request:
            request.write("%d %d" % (tile["x"], tile["y"]))
        dialog = window_named("Choose a Folder")
        xdotool("windowfocus", "--sync", dialog)
        time.sleep(0.3)
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", "20", folder)
        xdotool("key", "Return")
        self.wait("the chosen folder on its tile",
                  lambda s: any(t["source"] == source and t["path"] == folder for t in s.get("tiles", [])))


def run(program):
    root = tempfile.mkdtemp(prefix="kolvar-e2e-")
    app = None
    try:
        source = os.path.join(root, "Source")
        destination = os.path.join(root, "My Backup")
        os.makedirs(os.path.join(source, "sub"))
        os.makedirs(destination)
        with open(os.path.join(source, "a.txt"), "w") as file:
            file.write("alpha")
        with open(os.path.join(source, "sub", "b.txt"), "w") as file:
            file.write("beta")

        app = App(program, root)
        app.wait("the welcome screen", lambda s: s.get("visible") and s["title"] == "Kolvar")
        app.main_window = window_named("^Kolvar$")
        app.focus_main_window()
        xdotool("key", "ctrl+n")
        app.wait("the new pair's tiles", lambda s: len(s["rows"]) == 1 and len(s.get("tiles", [])) == 2)

        app.choose(True, source)
        app.choose(False, destination)
        state = app.wait("the preview", lambda s: s["rows"][0]["status"].endswith("changes waiting"))
        assert state["title"] == "Source", state["title"]  # named after its source, titled after its name

        app.focus_main_window()
        xdotool("key", "ctrl+s")
        app.wait("the sync", lambda s: s["rows"][0]["status"].startswith("Even"))
        with open(os.path.join(destination, "a.txt")) as file:
            assert file.read() == "alpha"
        with open(os.path.join(destination, "sub", "b.txt")) as file:
            assert file.read() == "beta"
        print("end to end: pair added, folders chosen by typing, previewed, synced")
        return 0
    finally:
        if app:
            app.process.terminate()
            try:
                app.process.wait(10)
            except subprocess.TimeoutExpired:
                app.process.kill()
        shutil.rmtree(root, ignore_errors=True)


def main():
    program = os.path.abspath(sys.argv[1])
    if os.environ.get("KOLVAR_E2E_DISPLAY") != "1":
        if not shutil.which("xvfb-run") or not shutil.which("xdotool"):
            print("xvfb-run or xdotool is missing")
            return SKIPPED
        env = dict(os.environ, KOLVAR_E2E_DISPLAY="1")
        return subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1600x1200x24",
                               sys.executable, __file__, program], env=env).returncode
    return run(program)


if __name__ == "__main__":
    sys.exit(main())
