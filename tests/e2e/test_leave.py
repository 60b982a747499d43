"""Closing, exiting and reloading a workspace page that may hold unsaved work: the page decides."""

import pytest

import accessibility
import desktop
import menus
from menus import menu_bar
from observations import page_loads, probes

CHANGED = "The workspace changed. Request the action again."


def reports(records, event):
    return [r for r in records.reports if r.get("event") == event]


def open_page(server, launch, scenario):
    """The program showing the workspace page of `scenario`, its menu bar ready for input."""
    server.scenario = scenario
    program = launch()
    window = program.window()
    assert server.records.wait_for(lambda r: page_loads(r, scenario), timeout=30), f"{scenario} never loaded"
    assert accessibility.wait_for(program.pid, menu_bar, timeout=20), "the window has no menu bar"
    return program, window


def test_a_close_before_the_first_page_has_committed_goes_on_at_once(server, launch):
    """A window that shows no page yet holds no work and has no page to ask."""
    program = launch()
    with program.web_processes_held():
        window = program.window()
        desktop.close_through_window_manager(window)
        assert program.wait_exit(20) == 0
    assert not probes(server.records), "the connection screen ran while the engine was held"


def test_a_close_waits_until_the_editor_confirms(server, launch):
    program, window = open_page(server, launch, "leave-confirm")
    desktop.close_through_window_manager(window)
    taken = server.records.wait_for(lambda r: reports(r, "leave"), timeout=20)
    assert taken, "the page was not asked"
    assert taken[0]["kind"] == "taken-over"
    assert program.wait_exit(20) == 0


def test_a_close_the_editor_never_confirms_is_held_but_the_menus_exit_still_ends(server, launch):
    program, window = open_page(server, launch, "leave-hold")
    desktop.close_through_window_manager(window)
    assert server.records.wait_for(lambda r: reports(r, "leave"), timeout=20), "the page was not asked"
    desktop.close_through_window_manager(window)
    assert server.records.wait_for(lambda r: len(reports(r, "leave")) == 2, timeout=20), \
        "the second close did not ask again"
    assert desktop.visible_windows(program.pid), "the window closed without the page's word"
    assert program.running()

    menus.choose(program, window, "Quenlix", "Exit")
    assert program.wait_exit(20) == 0


def test_a_page_whose_beforeunload_handler_cancels_stays_open(server, launch):
    program, window = open_page(server, launch, "leave-unload-cancel")
    desktop.close_through_window_manager(window)
    assert server.records.wait_for(lambda r: reports(r, "unload"), timeout=20), \
        "the page's beforeunload handler was not run"
    # Nothing confirms; a close let through wrongly would end the program within this time.
    with pytest.raises(TimeoutError):
        program.wait_exit(2)
    assert len(desktop.visible_windows(program.pid)) == 1, "the window closed, or a dialog was shown"


def test_a_page_with_no_listener_closes_at_once(server, launch):
    """The page's confirm is the dialog facility's, which answers with a promise: that counts as yes."""
    program, window = open_page(server, launch, "leave-ignore")
    desktop.close_through_window_manager(window)
    assert program.wait_exit(20) == 0
    assert reports(server.records, "unload"), "the page's own beforeunload handlers were not given a chance"


def test_ctrl_r_on_the_workspace_reloads_only_after_the_page_confirms(server, launch):
    program, window = open_page(server, launch, "leave-confirm")
    desktop.press(window, "ctrl+r")
    assert server.records.wait_for(lambda r: reports(r, "leave"), timeout=20), "the page was not asked"
    assert server.records.wait_for(lambda r: len(page_loads(r, "leave-confirm")) == 2, timeout=20), \
        "the confirmed reload did not happen"
    (leave,) = reports(server.records, "leave")
    (_, reloaded) = page_loads(server.records, "leave-confirm")
    assert reloaded["time"] > leave["time"]
    assert program.running()


def test_ctrl_r_on_a_workspace_page_that_never_confirms_does_not_reload(server, launch):
    program, window = open_page(server, launch, "leave-hold")
    desktop.press(window, "ctrl+r")
    assert server.records.wait_for(lambda r: reports(r, "leave"), timeout=20), "the page was not asked"
    assert not server.records.wait_for(lambda r: len(page_loads(r, "leave-hold")) > 1, timeout=2)
    assert program.running()


def test_of_two_closes_only_the_newer_can_be_confirmed(server, launch):
    program, window = open_page(server, launch, "leave-twice")
    desktop.close_through_window_manager(window)
    assert server.records.wait_for(lambda r: reports(r, "leave"), timeout=20), "the page was not asked"
    desktop.close_through_window_manager(window)
    older = server.records.wait_for(lambda r: reports(r, "older"), timeout=20)
    assert older, "the page never answered"
    assert (older[0]["result"], older[0]["reason"]) == ("rejected", CHANGED)
    assert program.wait_exit(20) == 0


def test_a_confirmation_from_a_page_moved_by_push_state_is_refused(server, launch):
    program, window = open_page(server, launch, "leave-pushstate")
    desktop.close_through_window_manager(window)
    moved = server.records.wait_for(lambda r: reports(r, "moved"), timeout=20)
    assert moved, "the page never answered"
    assert moved[0]["url"].endswith("/app/moved")
    assert (moved[0]["result"], moved[0].get("reason")) == ("rejected", CHANGED)
    # Back on the page that was asked, the same confirmation completes, though it is made in the
    # page's popstate handler, before the engine has told the window that the page moved back.
    assert program.wait_exit(20) == 0
