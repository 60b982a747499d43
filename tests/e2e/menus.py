"""The window's menu bar as a user works it: read through the accessibility tree, clicked with X input."""

import accessibility
import desktop


def menu_bar(tree):
    bars = tree.find(role="menu bar")
    return bars[0] if bars else None


def choose(program, window, menu, item):
    """Opens the menu titled `menu` and clicks its item `item` (texts without access-key marks)."""
    tree = accessibility.wait_for(program.pid, lambda t: menu_bar(t) and t, timeout=20)
    assert tree, "the window has no menu bar"
    title = [m for m in menu_bar(tree).find(role="menu") if m.name.replace("_", "") == menu][0]
    desktop.activate(window)
    desktop.click(*title.center())

    def shown(tree):
        items = [i for i in tree.find(role="menu item") if i.name.replace("_", "") == item]
        return items[0] if items and items[0].showing and items[0].width else None
    found = accessibility.wait_for(program.pid, shown, timeout=10)
    assert found, f"the {menu} menu did not open"
    desktop.click(*found.center())
