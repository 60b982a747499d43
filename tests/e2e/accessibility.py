"""What a screen reader sees of a process: its menu bar, its page's text and controls.

The accessibility tree is how the tests read the words on screen (no OCR here) and find where a
control is, so that a click lands on it the way a user's would. Each snapshot is taken by a fresh
process: the client library's cache follows a program only while a main loop runs, and a call
into a busy program must not hang the test.
"""

import json
import os
import subprocess
import sys
import time
from dataclasses import dataclass, field


@dataclass
class Node:
    role: str
    name: str
    text: str
    x: int
    y: int
    width: int
    height: int
    showing: bool
    children: list = field(default_factory=list)

    @classmethod
    def from_json(cls, data):
        return cls(**{**data, "children": [cls.from_json(c) for c in data["children"]]})

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()

    def find(self, role=None, name=None):
        return [n for n in self.walk() if role in (None, n.role) and name in (None, n.name)]

    def center(self):
        return self.x + self.width // 2, self.y + self.height // 2


def tree(pid):
    """A fresh snapshot of the accessibility tree of process pid, or None while it has none."""
    try:
        # Without a display the client library asks the session bus where the accessibility bus
        # is, not a property of the display that another session's bus may have left there.
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        done = subprocess.run([sys.executable, __file__, str(pid)], capture_output=True, text=True,
                              timeout=15, env=env)
    except subprocess.TimeoutExpired:
        return None
    data = json.loads(done.stdout) if done.returncode == 0 and done.stdout.strip() else None
    return Node.from_json(data) if data else None


def wait_for(pid, predicate, timeout):
    """Polls the tree until predicate(tree) is truthy; returns that value, or None on time-out."""
    deadline = time.monotonic() + timeout
    while True:
        snapshot = tree(pid)
        value = predicate(snapshot) if snapshot is not None else None
        if value or time.monotonic() > deadline:
            return value or None
        time.sleep(0.2)


def _snapshot(pid):
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib

    def node(accessible, depth):
        interfaces = accessible.get_interfaces()
        text = Atspi.Text.get_text(accessible, 0, -1) if "Text" in interfaces else ""
        box = (accessible.get_extents(Atspi.CoordType.SCREEN) if "Component" in interfaces else None)
        children = []
        if depth < 40:
            for index in range(accessible.get_child_count()):
                child = accessible.get_child_at_index(index)
                if child is not None:
                    children.append(node(child, depth + 1))
        return {"role": accessible.get_role_name() or "", "name": accessible.get_name() or "",
                "text": text.replace("\ufffc", "").strip(),
                "x": box.x if box else 0, "y": box.y if box else 0,
                "width": box.width if box else 0, "height": box.height if box else 0,
                "showing": accessible.get_state_set().contains(Atspi.StateType.SHOWING),
                "children": children}

    # Newest first: the program under test registered last.
    desktop = Atspi.get_desktop(0)
    for index in reversed(range(desktop.get_child_count())):
        app = desktop.get_child_at_index(index)
        try:
            if app is not None and app.get_process_id() == pid:
                return node(app, 0)
        except GLib.Error:
            continue
    return None


if __name__ == "__main__":
    print(json.dumps(_snapshot(int(sys.argv[1]))))
