"""The file transfer driven by a real workspace page, in the test app that grants it the export
commands: the native save dialog answered with X input, and a transfer that outlives a link the
program hands to the system."""

import subprocess
import time

import pytest

import desktop
from observations import page_loads


def reported(records, event):
    return [r for r in records.reports if r.get("event") == event]


@pytest.fixture
def exports_page(request, server, launch):
    server.scenario = "exports"
    program = launch(app=request.config.getoption("--export-app"))
    window = program.window()
    assert server.records.wait_for(lambda r: page_loads(r, "exports"), timeout=30), "the exports page never loaded"
    return program, window


def wait_until(condition, timeout=10):
    """Polls for something the program does on its own time; true once it holds."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.1)
    return True


def save_dialog(program):
    return desktop.find_window(program.pid, title="^Save$", timeout=20)


def type_into(window, text):
    desktop.activate(window)
    subprocess.run(["xdotool", "type", "--clearmodifiers", "--delay", "5", text], check=True, timeout=30)


def saved(server, count):
    assert server.records.wait_for(lambda r: len(reported(r, "saved")) >= count, timeout=30), "no answer from the save"
    return reported(server.records, "saved")[count - 1]


def test_the_save_dialog_saves_cancels_and_replaces_as_the_user_answers(exports_page, server, tmp_path):
    program, _ = exports_page
    folder = tmp_path / "saved"
    folder.mkdir()
    chosen = folder / "chosen.txt"

    server.export_actions.append({"kind": "save", "name": "Quarterly notes.txt", "text": "first file\n"})
    dialog = save_dialog(program)
    # The name field holds the suggested name, selected: a whole path typed over it is the answer.
    desktop.press(dialog, "ctrl+a")
    type_into(dialog, str(chosen))
    desktop.press(dialog, "Return")
    assert saved(server, 1).get("value") is True, saved(server, 1)
    assert chosen.read_text() == "first file\n"

    server.export_actions.append({"kind": "save", "name": "other.txt", "text": "not wanted"})
    desktop.press(save_dialog(program), "Escape")
    assert saved(server, 2)["value"] is False
    assert sorted(p.name for p in folder.iterdir()) == ["chosen.txt"]

    server.export_actions.append({"kind": "save", "name": "again.txt", "text": "second file"})
    dialog = save_dialog(program)
    desktop.press(dialog, "ctrl+a")
    type_into(dialog, str(chosen))
    desktop.press(dialog, "Return")
    # The dialog asks before it replaces a file; the user says replace.
    assert wait_until(lambda: len(desktop.visible_windows(program.pid)) >= 3), "no question before replacing"
    subprocess.run(["xdotool", "key", "--clearmodifiers", "alt+r"], check=True, timeout=10)
    assert saved(server, 3)["value"] is True
    assert chosen.read_text() == "second file"
    assert sorted(p.name for p in folder.iterdir()) == ["chosen.txt"]
    assert not list((program.profile.cache / "app.quenlix.client" / "exports").iterdir())


# A link that the navigation hook refuses starts no page load, so it must not discard the transfer.
def test_a_transfer_survives_an_outside_link_that_goes_to_the_system(exports_page, server, profile):
    program, _ = exports_page
    server.export_actions.append({"kind": "outside-link"})
    assert server.records.wait_for(lambda r: reported(r, "link-clicked"), timeout=20)
    assert wait_until(lambda: profile.opened()), "the link never reached the system"
    assert profile.opened() == ["https://other.quenlix.test/elsewhere"]
    server.export_actions.append({"kind": "resume"})
    assert server.records.wait_for(lambda r: reported(r, "after-link"), timeout=20)
    assert reported(server.records, "after-link")[0].get("value", "missing") is None, \
        reported(server.records, "after-link")[0]
    assert program.running()
