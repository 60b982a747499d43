"""The X display as a user sees and drives it: windows, keys, clicks, the window manager, pixels."""

import re
import subprocess
import time
from dataclasses import dataclass


def _run(*args, timeout=10):
    return subprocess.run(args, check=True, capture_output=True, text=True, timeout=timeout).stdout


@dataclass(frozen=True)
class Geometry:
    x: int
    y: int
    width: int
    height: int


def find_window(pid, title="^Quenlix$", timeout=30):
    """The visible top-level window of process pid whose title matches, once it has appeared."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", title],
                               capture_output=True, text=True, timeout=10).stdout.split()
        if found:
            return int(found[0])
        time.sleep(0.1)
    raise TimeoutError(f"no visible window titled {title} for process {pid} in {timeout} s")


def visible_windows(pid):
    """The ids of the visible top-level windows of process pid, whatever their titles."""
    return subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", ""],
                          capture_output=True, text=True, timeout=10).stdout.split()


def window_title(window):
    return _run("xdotool", "getwindowname", str(window)).strip()


def geometry(window):
    values = dict(line.split("=", 1) for line in _run("xdotool", "getwindowgeometry", "--shell",
                                                        str(window)).split())
    return Geometry(int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"]))


def wait_for_size(window, width, height, timeout=5):
    """Waits until the window has the given size; returns the last geometry seen either way."""
    deadline = time.monotonic() + timeout
    while True:
        current = geometry(window)
        if (current.width, current.height) == (width, height) or time.monotonic() > deadline:
            return current
        time.sleep(0.1)


def size_hints(window):
    """WM_NORMAL_HINTS as xprop prints it, one line per hint."""
    return _run("xprop", "-id", str(window), "WM_NORMAL_HINTS")


def resize(window, width, height):
    _run("xdotool", "windowsize", str(window), str(width), str(height))


def activate(window):
    _run("xdotool", "windowactivate", "--sync", str(window))


def press(window, *keys):
    """Key strokes (xdotool names, e.g. ctrl+r) typed into the window once it has the focus."""
    activate(window)
    _run("xdotool", "key", "--clearmodifiers", *keys)


def click(x, y, modifier=None):
    """A left click at screen position (x, y), with a modifier key (e.g. ctrl) held if given; the
    pointer then leaves so no hover colour lingers."""
    held = ["keydown", modifier] if modifier else []
    released = ["keyup", modifier] if modifier else []
    _run("xdotool", "mousemove", "--sync", str(x), str(y), *held, "click", "1", *released)
    _run("xdotool", "mousemove", "--sync", "0", "0")


def close_through_window_manager(window):
    """What the title bar's close button does: the window manager asks the window to close."""
    _run("wmctrl", "-i", "-c", hex(window))


def screenshot(path):
    _run("import", "-window", "root", str(path), timeout=30)
    return path


def pixel(path, x, y):
    """The colour at screen position (x, y) of a screenshot, as '#rrggbb'."""
    text = _run("convert", str(path), "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-")
    found = re.search(r"#[0-9A-Fa-f]{6}\b", text)
    return found.group(0).lower() if found else None
