#!/usr/bin/env python3
"""A new user's first pair, end to end, with real input under Xvfb.

Starts the real app (kolvar-e2e: kolvar with a probe that describes the
window in a file and delivers the clicks asked of it), adds a pair with
Ctrl+N, clicks each folder tile and types the folder's path into the
desktop's folder chooser, waits for the preview, syncs with Ctrl+S, and
checks the files on disk. Then, from the keyboard: the menus and their
shortcuts, Compare (Ctrl+R), Tab through the pair screen (every control it
reaches is scrolled into view and ringed), Space and Enter on a mode card
and a switch, the pair's menu from the keyboard, the Trash question and the
delete question (each opens on Cancel and gives the focus back where it
was), and deleting the pair, which leaves its folders. The keys go through the X server with
xdotool, as a user's would. Before any of it, --help and --version answer
without a display; and the app never warns of an incomplete framebuffer.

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
        self.log = os.path.join(root, "app.log")
        with open(self.log, "w") as log:
            self.process = subprocess.Popen([program, "--probe", self.probe], env=env, stderr=log)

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

    def click(self, name):
        with open(self.probe + ".click", "w") as request:
            request.write(name)

    def key(self, name):
        xdotool("key", name)
        time.sleep(0.3)  # one probe write at least

    def focus(self):
        return self.state().get("focus") or {}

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


def check_menus(app):
    wanted = {"New Pair": "Ctrl+N", "Delete Pair…": "Ctrl+Del", "Settings…": "Ctrl+,", "Quit Kolvar": "Ctrl+Q",
              "Sync Now": "Ctrl+S", "Compare": "Ctrl+R", "Sync All": "Shift+Ctrl+S"}
    actions = {a["text"]: a for a in app.state()["actions"]}
    for text, shortcut in wanted.items():
        assert text in actions, "no %s in the menus: %s" % (text, sorted(actions))
        shown = actions[text]["shortcut"].replace("Delete", "Del")
        assert shown == shortcut, "%s has %r, not %r" % (text, shown, shortcut)
        assert actions[text]["enabled"], text + " is off for an idle pair"


def check_tab_scrolls_into_view(app):
    """Tab through the pair screen: each control it reaches is in view and
    shows its focus with a ring that stands out 3:1 from around it."""
    height = app.state()["height"]
    reached = set()
    for _ in range(40):
        app.key("Tab")
        focus = app.focus()
        if not focus.get("onPairScreen"):
            continue
        reached.add(focus["type"])
        assert focus["top"] >= 0 and focus["bottom"] <= height, \
            "%s at %s..%s is out of the window's %d" % (focus["type"], focus["top"], focus["bottom"], height)
        assert focus.get("ringContrast", 0) >= 3, "%s shows its focus too faintly or not at all: %s" % (
            focus["type"], focus)
    for control in ("FolderTile", "ModeCard", "KolvarSwitch", "SchedulePicker", "TextField", "BorderedButton"):
        assert control in reached, "Tab never reached a %s: %s" % (control, sorted(reached))


def tab_to(app, what, check, limit=40):
    """Tab until the focused control passes `check`; its description."""
    for _ in range(limit):
        app.key("Tab")
        focus = app.focus()
        if focus.get("onPairScreen") and check(focus):
            return focus
    raise AssertionError("Tab never reached " + what)


def check_space_and_enter(app):
    """Space and Enter press the focused control: a mode card picks its
    mode, a switch flips; each is put back as it was."""
    app.focus_main_window()
    tab_to(app, "a mode card not chosen", lambda f: f["type"] == "ModeCard" and not f["selected"])
    app.key("space")
    assert app.wait("Space picked the mode", lambda s: (s.get("focus") or {}).get("selected"), timeout=5)
    app.key("shift+Tab")
    assert app.focus()["type"] == "ModeCard" and not app.focus()["selected"], app.focus()
    app.key("KP_Enter")
    app.wait("Enter picked the first mode back", lambda s: (s.get("focus") or {}).get("selected"), timeout=5)
    # The Trash switch, which is on: flipping it runs nothing, as watching
    # would.
    switch = tab_to(app, "a switch that is on", lambda f: f["type"] == "KolvarSwitch" and f["checked"])
    app.key("Return")
    app.wait("Return flipped the switch",
             lambda s: (s.get("focus") or {}).get("checked") != switch["checked"], timeout=5)
    app.key("space")
    app.wait("Space flipped it back",
             lambda s: (s.get("focus") or {}).get("checked") == switch["checked"], timeout=5)


def check_menu_from_the_keyboard(app):
    """The pair's menu opens with Space, its items are reached with the
    arrow keys and chosen with Return; the question it asks gives the focus
    back to the menu's button when it closes."""
    app.focus_main_window()
    tab_to(app, "the pair's menu button", lambda f: f["name"] == "pairMenuButton")
    app.key("space")
    app.wait("the pair's menu", lambda s: "pairMenu" in s.get("popups", []))
    for _ in range(6):
        if app.focus().get("text") == "Delete Pair\u2026":
            break
        app.key("Down")
    assert app.focus().get("text") == "Delete Pair\u2026", app.focus()
    app.key("Return")
    app.wait("the delete question", lambda s: "deletePairDialog" in s.get("popups", []))
    app.wait("Cancel focused", lambda s: (s.get("focus") or {}).get("name") == "cancelButton", timeout=5)
    app.key("Escape")
    app.wait("the question closed", lambda s: "deletePairDialog" not in s.get("popups", []))
    after = app.wait("the focus back", lambda s: (s.get("focus") or {}).get("name") == "pairMenuButton", timeout=5)
    assert after["focus"].get("ringContrast", 0) >= 3, after["focus"]


def check_question(app, key, dialog):
    """The question opens with Cancel focused; Escape gives the focus back."""
    app.focus_main_window()
    # A control on the pair screen, not a text field (which keeps editing
    # keys such as Ctrl+Delete for itself).
    for _ in range(10):
        app.key("Tab")
        before = app.focus()
        if before.get("onPairScreen") and "TextField" not in before.get("type", ""):
            break
    app.key(key)
    app.wait("the question " + dialog, lambda s: dialog in s.get("popups", []))
    app.wait("Cancel focused", lambda s: (s.get("focus") or {}).get("name") == "cancelButton", timeout=5)
    app.key("Escape")
    app.wait("the question closed", lambda s: dialog not in s.get("popups", []))
    after = app.wait("the focus back", lambda s: s.get("focus"), timeout=5)["focus"]
    same = [after[key] == before[key] for key in ("type", "name", "text")]
    assert all(same) and abs(after["top"] - before["top"]) <= 2, \
        "focus went to %s, not back to %s" % (after, before)
    assert after.get("ringContrast", 0) >= 3, "the focus came back unseen: %s" % after


def check_text_without_display(program):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    for argument, expected in (("--help", "Usage:"), ("--version", "Kolvar 0.1")):
        done = subprocess.run([program, argument], env=env, capture_output=True, text=True, timeout=30)
        assert done.returncode == 0, "%s ended with %d: %s" % (argument, done.returncode, done.stderr)
        assert expected in done.stdout, "%s printed %r" % (argument, done.stdout)
    print("end to end: --help and --version answer without a display")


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

        check_menus(app)
        with open(os.path.join(source, "c.txt"), "w") as file:
            file.write("gamma")
        app.key("ctrl+r")
        app.wait("Compare from its shortcut", lambda s: s["rows"][0]["status"] == "1 change waiting")
        print("end to end: the menus hold every command with its shortcut; Compare by Ctrl+R")

        check_tab_scrolls_into_view(app)
        check_space_and_enter(app)
        check_menu_from_the_keyboard(app)
        app.wait("the pair as it was", lambda s: s["rows"][0]["status"] == "1 change waiting")
        os.remove(os.path.join(source, "a.txt"))
        app.key("ctrl+r")
        app.wait("a removal planned", lambda s: s["rows"][0]["status"] == "2 changes waiting")
        check_question(app, "ctrl+s", "confirmRemovalsDialog")
        assert os.path.exists(os.path.join(destination, "a.txt")), "Cancel removed nothing"
        check_question(app, "ctrl+Delete", "deletePairDialog")
        assert len(app.state()["rows"]) == 1, "Cancel kept the pair"

        app.key("ctrl+Delete")
        app.wait("the delete question", lambda s: "deletePairDialog" in s.get("popups", []))
        app.key("shift+Tab")
        assert app.focus().get("name") == "deletePairButton", app.focus()
        app.key("Return")
        app.wait("the pair deleted", lambda s: not s["rows"])
        assert os.path.isdir(source) and os.path.isdir(destination), "the folders stay"
        print("end to end: Tab scrolls to each control and rings it; Space and Enter press; the menus and the"
              " questions work from the keyboard, open on Cancel and give the focus back;"
              " Delete Pair asks and leaves the folders")

        with open(app.log) as log:
            warnings = [line for line in log if "Framebuffer incomplete" in line]
        assert not warnings, "%d framebuffer warnings, first: %s" % (len(warnings), warnings[0])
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
        check_text_without_display(program)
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
