"""Where a workspace page's links lead: the workspace loads in the program, the rest of the web,
mail and telephone links go to the system's own handler or nowhere."""

import time

import pytest

import accessibility
import desktop
from observations import page_loads
from workspace_server import WORKSPACE_HOST

# How long a link is given to reach the system's handler before "nothing was opened" is believed.
SETTLE = 3


@pytest.fixture
def links_page(server, launch):
    """The program with the links page as its workspace; returns it and {link text: link node}."""
    server.scenario = "links"
    program = launch()
    window = program.window()
    assert server.records.wait_for(lambda r: page_loads(r, "links") and page_loads(r, "frame"), timeout=30), \
        "the links page and its frame never loaded"

    def links(tree):
        found = {n.name: n for n in tree.find(role="link") if n.showing and n.width}
        return found if "tel" in found else None
    found = accessibility.wait_for(program.pid, links, timeout=20)
    assert found, "the links page shows no links to a reader"
    desktop.activate(window)
    return program, found


def opened_after(profile, expected):
    """The stand-in's log once it holds the expected entries and a moment more has shown no
    unwanted one; with none expected, after SETTLE s unless something was opened sooner."""
    deadline = time.monotonic() + (10 if expected else SETTLE)
    while time.monotonic() < deadline and len(profile.opened()) < max(len(expected), 1):
        time.sleep(0.1)
    if expected:
        time.sleep(0.5)
    return profile.opened()


@pytest.mark.parametrize("link, modifier, opened", [
    ("mailto", None, ["mailto:someone@quenlix.test?subject=Hello"]),
    # The outside host does not resolve here: the refusal must not wait for a response.
    ("outside https", None, ["https://outside.quenlix.test/page?q=1#f"]),
    ("tel", None, []),
    # Ctrl asks for a new window, which the page does not get: the click does nothing at all.
    ("outside https", "ctrl", []),
], ids=["mailto", "outside", "tel", "ctrl-outside"])
def test_a_link_off_the_workspace_is_refused(links_page, server, profile, link, modifier, opened):
    program, links = links_page
    desktop.click(*links[link].center(), modifier=modifier)
    assert opened_after(profile, opened) == opened
    assert len(desktop.visible_windows(program.pid)) == 1, "a window opened for the link"
    assert sorted(r["page"] for r in page_loads(server.records)) == ["frame", "links"], "the page loaded again"
    assert accessibility.tree(program.pid).find(role="link", name="tel"), "the links page is gone"
    assert program.running()


def test_a_link_to_another_workspace_page_loads_in_the_window(links_page, server, profile):
    program, links = links_page
    desktop.click(*links["workspace in this window"].center())
    loads = server.records.wait_for(lambda r: page_loads(r, "workspace"), timeout=20)
    assert loads, "the workspace page did not load"
    assert loads[0]["url"] == f"https://{WORKSPACE_HOST}/workspace"
    assert len(desktop.visible_windows(program.pid)) == 1
    assert profile.opened() == []


def test_a_frame_of_another_origin_loads_inside_the_page(links_page, server, profile):
    (frame,) = page_loads(server.records, "frame")
    assert frame["origin"] == "https://other.quenlix.test"
    reports = server.records.wait_for(
        lambda r: [x for x in r.reports if x.get("event") == "bridge"], timeout=20)
    assert reports, "the frame never said what it could reach"
    assert [x["bridge"] for x in reports] == ["undefined"], "the frame got the bridge"
    assert opened_after(profile, []) == []
    # With no bridge the frame makes no call; one that got through would have been answered.
    invokes = [x for x in server.records.reports if x.get("event") == "invoke"]
    assert all(x["result"] == "rejected" for x in invokes), invokes
