"""Opening the workspace: the probe the program sends, and what each answer makes of the window."""

import subprocess
import sys

import pytest

import desktop
from observations import (CONNECT_FAILURE, UNAVAILABLE, attempts, from_engine, page_loads, probes,
                          wait_for_failure)
from workspace_server import LARGE_BODY_BYTES, PROXY_PORT, WORKSPACE_HOST

WORKSPACE_URL = f"https://{WORKSPACE_HOST}/app"


def probe_chain(records):
    """Paths the probe asked for, redirects followed, in order."""
    return [r["path"] for r in records.requests if r["scheme"] == "https" and not from_engine(r)
            and r["method"] == "GET"]


def test_one_probe_per_open_with_only_host_and_accept(server, launch):
    program = launch()
    assert server.records.wait_for(lambda r: page_loads(r, "workspace"), timeout=30), \
        "the workspace never loaded"
    assert not server.records.wait_for(lambda r: len(probes(r)) > 1, timeout=1)
    (probe,) = probes(server.records)
    assert (probe["method"], probe["version"]) == ("GET", "HTTP/1.1")
    assert sorted((k.lower(), v) for k, v in probe["headers"]) == [("accept", "*/*"),
                                                                   ("host", WORKSPACE_HOST)]
    assert program.running()


@pytest.mark.parametrize("scenario, page, url, chain", [
    ("status-401", "workspace", WORKSPACE_URL, ["/app"]),
    ("status-403", "workspace", WORKSPACE_URL, ["/app"]),
    ("status-404", "workspace", WORKSPACE_URL, ["/app"]),
    ("redirect-3", "signin", f"https://{WORKSPACE_HOST}/signin", ["/app", "/hop/2", "/hop/1", "/signin"]),
], ids=lambda value: value if value in ("status-401", "status-403", "status-404", "redirect-3") else "")
def test_any_answer_below_500_opens_the_workspace(server, launch, scenario, page, url, chain):
    server.scenario = scenario
    launch()
    loads = server.records.wait_for(lambda r: page_loads(r, page), timeout=30)
    assert loads, f"no {page} page loaded after {scenario}"
    assert loads[0]["url"] == url
    assert probe_chain(server.records) == chain


@pytest.mark.parametrize("scenario, sentence, chain", [
    ("status-503", UNAVAILABLE, ["/app"]),
    ("redirect-4", CONNECT_FAILURE, ["/app", "/hop/3", "/hop/2", "/hop/1"]),
    ("redirect-http", CONNECT_FAILURE, ["/app"]),
    ("untrusted", CONNECT_FAILURE, []),
    # A root that only the system store holds, as an intercepting proxy's would be.
    ("system-trusted", CONNECT_FAILURE, []),
], ids=lambda value: value if value in ("status-503", "redirect-4", "redirect-http", "untrusted",
                                        "system-trusted") else "")
def test_a_failed_probe_keeps_the_connection_screen(server, launch, screenshot, scenario, sentence,
                                                     chain):
    server.scenario = scenario
    program = launch()
    screen = wait_for_failure(program.pid)
    assert screen, f"no failure shown after {scenario}"
    assert screen.error == sentence
    screenshot("failure")
    records = server.records
    assert probe_chain(records) == chain
    if not chain:
        assert records.tls_failures, "the probe never reached the server's handshake"
    assert not [r for r in records.requests if r["scheme"] == "http"], "a request went out without TLS"
    assert not page_loads(records)

    # "Try again" probes once more.
    before = attempts(records)
    desktop.click(*screen.button.center())
    assert records.wait_for(lambda r: attempts(r) > before, timeout=20), "Try again sent no new probe"
    assert not page_loads(records)


def test_a_server_that_never_answers_fails_after_the_time_limit(server, launch, probe_limits):
    limit = probe_limits["time_limit_seconds"]
    server.scenario = "stall"
    program = launch()
    assert server.records.wait_for(lambda r: probes(r), timeout=20)
    assert wait_for_failure(program.pid, timeout=limit - 4) is None, "gave up long before the time limit"
    screen = wait_for_failure(program.pid, timeout=limit + 5)
    assert screen and screen.error == CONNECT_FAILURE


def test_the_probe_goes_through_the_proxy_named_in_https_proxy(server, launch):
    launch(env={"HTTPS_PROXY": f"http://127.0.0.1:{PROXY_PORT}"})
    assert server.records.wait_for(lambda r: page_loads(r, "workspace"), timeout=30)
    (probe,) = probes(server.records)
    tunnels = {t["upstream_port"] for t in server.records.tunnels if t["target"] == f"{WORKSPACE_HOST}:443"}
    assert probe["client_port"] in tunnels, "the probe did not come through the proxy"


DESKTOP_PROXY = f"""[system/proxy]
mode='manual'

[system/proxy/https]
host='127.0.0.1'
port={PROXY_PORT}
"""


def test_the_probe_ignores_the_desktop_proxy_setting(server, launch, profile):
    settings = profile.config / "glib-2.0" / "settings" / "keyfile"
    settings.parent.mkdir(parents=True)
    settings.write_text(DESKTOP_PROXY)
    desktop_env = {"GSETTINGS_BACKEND": "keyfile", "XDG_CURRENT_DESKTOP": "GNOME"}
    lookup = ("from gi.repository import Gio; "
              f"print(Gio.ProxyResolver.get_default().lookup('{WORKSPACE_URL}', None)[0])")
    seen = subprocess.run([sys.executable, "-c", lookup], env=profile.environment(desktop_env),
                          capture_output=True, text=True, timeout=20).stdout.strip()
    assert seen == f"http://127.0.0.1:{PROXY_PORT}", "the desktop proxy setting is not in force"

    launch(env=desktop_env)
    assert server.records.wait_for(lambda r: probes(r), timeout=30)
    (probe,) = probes(server.records)
    assert probe["client_port"] not in {t["upstream_port"] for t in server.records.tunnels}


def test_the_probe_does_not_read_a_large_body(server, launch):
    server.scenario = "large-body"
    launch()
    assert server.records.wait_for(lambda r: probes(r), timeout=30)
    (probe,) = probes(server.records)
    assert server.records.wait_for(lambda r: probe["body"] != "sending", timeout=20), \
        f"the probe's connection stayed open without reading ({probe['bytes_sent']} bytes sent)"
    assert probe["body"] == "closed-early"
    assert probe["bytes_sent"] < LARGE_BODY_BYTES // 2
    assert server.records.wait_for(lambda r: page_loads(r, "workspace"), timeout=30)
