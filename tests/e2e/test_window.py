"""The window, its menu bar and its state across starts."""

import json

import pytest

import accessibility
import desktop
import menus
from menus import menu_bar
from observations import probes

MENUS = {
    "Quenlix": ["About", "Exit"],
    "Edit": ["Undo typing", "Redo typing", "Cut", "Copy", "Paste", "Select All"],
    "Workspace": ["Back", "Forward", "Reload workspace", "Print", "Open in browser"],
    "Window": ["Minimize", "Maximize", "Toggle fullscreen", "Close"],
}


def menu_texts(bar):
    """{menu title: [item texts]} with the access-key marks GTK shows as underlines removed."""
    return {menu.name.replace("_", ""): [item.name.replace("_", "") for item in menu.children
                                         if item.role != "separator"]
            for menu in bar.children if menu.role == "menu"}


@pytest.fixture
def unavailable(server):
    """A workspace that answers 503, so the window stays on the connection screen."""
    server.scenario = "status-503"
    return server


def test_first_start_shows_the_window_with_its_menu_bar(unavailable, launch, screenshot):
    program = launch()
    window = program.window()
    assert desktop.window_title(window) == "Quenlix"
    size = desktop.geometry(window)
    assert (size.width, size.height) == (1380, 900)

    tree = accessibility.wait_for(program.pid, lambda t: menu_bar(t) and t.find(role="document web") and t,
                                  timeout=20)
    assert tree, "no menu bar and page in the window's accessibility tree"
    bar = menu_bar(tree)
    assert menu_texts(bar) == MENUS
    page = tree.find(role="document web")[0]
    assert bar.height >= 20 and bar.y + bar.height <= page.y, "the page must start below the menu bar"
    screenshot("first-start")


def test_window_cannot_be_made_smaller_than_its_minimum(unavailable, launch):
    program = launch()
    window = program.window()
    desktop.resize(window, 200, 300)
    size = desktop.wait_for_size(window, 375, 640)
    assert (size.width, size.height) == (375, 640)
    assert "minimum size: 375 by 640" in desktop.size_hints(window)


def test_ctrl_r_on_the_connection_screen_reloads_it(unavailable, launch):
    program = launch()
    window = program.window()
    assert unavailable.records.wait_for(lambda r: len(probes(r)) == 1, timeout=20)
    accessibility.wait_for(program.pid, lambda t: menu_bar(t), timeout=20)
    desktop.press(window, "ctrl+r")
    assert unavailable.records.wait_for(lambda r: len(probes(r)) == 2, timeout=20), \
        "Ctrl+R did not reload the connection screen (no second probe)"


def test_close_through_the_window_manager_ends_with_0(unavailable, launch):
    program = launch()
    window = program.window()
    assert unavailable.records.wait_for(lambda r: probes(r), timeout=20)
    desktop.close_through_window_manager(window)
    assert program.wait_exit(20) == 0


def test_menu_exit_ends_with_0(unavailable, launch):
    program = launch()
    menus.choose(program, program.window(), "Quenlix", "Exit")
    assert program.wait_exit(20) == 0


def test_resized_window_comes_back_at_its_new_size(unavailable, launch, profile):
    first = launch()
    window = first.window()
    desktop.resize(window, 1000, 700)
    assert desktop.wait_for_size(window, 1000, 700).width == 1000
    desktop.close_through_window_manager(window)
    assert first.wait_exit(20) == 0
    assert profile.window_state.is_file()

    second = launch(profile)
    size = desktop.wait_for_size(second.window(), 1000, 700)
    assert (size.width, size.height) == (1000, 700)


@pytest.mark.parametrize("content", [
    "",
    "{not json",
    json.dumps({"main": "a string where the state goes"}),
    json.dumps({"main": {"width": -5, "height": "tall", "x": None}}),
], ids=["empty", "not-json", "wrong-shape", "wrong-types"])
def test_corrupt_window_state_still_starts_at_the_first_size(unavailable, launch, profile, content):
    profile.window_state.parent.mkdir(parents=True, exist_ok=True)
    profile.window_state.write_text(content)
    program = launch()
    size = desktop.wait_for_size(program.window(), 1380, 900)
    assert (size.width, size.height) == (1380, 900)
    assert unavailable.records.wait_for(lambda r: probes(r), timeout=20)
