"""What the workspace page's own dialogs do in the desktop window: nothing that blocks or shows."""

import time

import desktop


def reported(records, event):
    found = [r for r in records.reports if r.get("event") == event]
    return found[0] if found else None


def test_alert_returns_at_once_and_confirm_answers_with_a_rejected_promise(server, launch):
    server.scenario = "scripts"
    program = launch()
    program.window()
    # Each report is a request of its own, so they may arrive in any order.
    events = ("alert", "confirm", "confirm-settled")
    assert server.records.wait_for(lambda r: all(reported(r, e) for e in events), timeout=30), \
        "the page never reported its alert and confirm"
    settled = reported(server.records, "confirm-settled")
    alert = reported(server.records, "alert")
    assert alert["returned"] == "undefined"
    assert alert["ms"] < 100, f"alert took {alert['ms']} ms"
    confirm = reported(server.records, "confirm")
    assert (confirm["type"], confirm["promise"]) == ("object", True)
    assert settled["result"] == "rejected"
    time.sleep(1)  # a dialog the engine or the program put up would be mapped by now
    assert len(desktop.visible_windows(program.pid)) == 1, "a dialog window was shown"
    assert program.running()
