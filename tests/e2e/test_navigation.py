"""Where a workspace page's links lead: the workspace loads in the program, the rest of the web,
mail and telephone links go to the system's own handler or nowhere."""

import http.server
import json
import threading
import time
import urllib.parse

import pytest

import accessibility
import desktop
from observations import page_loads, probes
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


# What a local process serving app.localhost would show: whether the page has the bridge and
# whether an open_workspace call of its is answered, posted back to the process itself.
LOCAL_PAGE = b"""<!doctype html><title>Local</title><script>
  const tell = (data) => fetch("/report", { method: "POST", body: JSON.stringify(data) });
  const invoke = window.__SHELL__?.core?.invoke;
  tell({ invoke: typeof invoke });
  if (invoke) invoke("open_workspace").then(() => tell({ open_workspace: "answered" }),
                                            (error) => tell({ open_workspace: String(error) }));
</script>"""


class LocalProcess(http.server.ThreadingHTTPServer):
    """A plain HTTP server on loopback that records every request and every report."""

    daemon_threads = True

    def __init__(self):
        self.requests, self.reports = [], []
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                owner.requests.append(("GET", self.path))
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(LOCAL_PAGE)))
                self.end_headers()
                self.wfile.write(LOCAL_PAGE)

            def do_POST(self):
                owner.requests.append(("POST", self.path))
                owner.reports.append(json.loads(self.rfile.read(int(self.headers["Content-Length"]))))
                self.send_response(204)
                self.end_headers()

        super().__init__(("127.0.0.1", 0), Handler)
        self.port = self.server_address[1]


@pytest.fixture
def local_process():
    process = LocalProcess()
    thread = threading.Thread(target=process.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True)
    thread.start()
    yield process
    process.shutdown()
    process.server_close()
    thread.join(5)


# The engine takes any *.localhost for this machine: whoever listens there is not the
# connection screen, whether the workspace page goes there itself or is redirected.
@pytest.mark.parametrize("route", ["direct", "redirect", "port-80"])
def test_a_local_process_on_app_localhost_never_gets_the_window(server, launch, profile, local_process,
                                                                  route):
    target = "http://app.localhost/" if route == "port-80" else f"http://app.localhost:{local_process.port}/"
    server.navigate_to = (f"https://{WORKSPACE_HOST}/redirect?to={urllib.parse.quote(target, safe='')}"
                          if route == "redirect" else target)
    server.scenario = "navigate"
    program = launch()
    assert server.records.wait_for(lambda r: [x for x in r.reports if x.get("event") == "navigate"],
                                   timeout=30), "the workspace page never navigated"
    opened = opened_after(profile, [target])
    # Port 80 is the workspace's plain listener, which records what reaches it.
    plain = [r["path"] for r in server.records.requests if r["scheme"] == "http"]
    assert (local_process.requests, plain) == ([], []), local_process.reports
    assert opened == [target]
    assert len(page_loads(server.records, "navigate")) == 1, "the workspace page loaded again"
    assert len(probes(server.records)) == 1, "open_workspace was admitted again"
    assert program.running()
