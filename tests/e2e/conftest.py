"""Fixtures of the end-to-end suite: the local workspace, a fresh user profile, the program."""

import json
import re
import subprocess
from pathlib import Path

import pytest

import desktop
from program import Profile, Program
from workspace_server import PROXY_PORT, WorkspaceServer


def pytest_addoption(parser):
    parser.addoption("--program", required=True, help="the test variant of the program")
    parser.addoption("--export-app", required=True,
                     help="the test variant with the file transfer granted to the workspace page")
    parser.addoption("--certs", required=True, help="the folder that make-certs filled")
    parser.addoption("--artifacts", required=True, help="where screenshots and logs are kept")


@pytest.fixture(scope="session")
def probe_limits(request):
    """The probe's time limit and redirects, as the program was built with them."""
    program = Path(request.config.getoption("--program"))
    return json.loads((program.parent / "probe_limits.json").read_text())


def _artifacts_of(item):
    name = re.sub(r"[^A-Za-z0-9_.-]+", "_", item.nodeid.split("::", 1)[-1])
    folder = Path(item.config.getoption("--artifacts")) / f"{Path(item.fspath).stem}.{name}"
    folder.mkdir(parents=True, exist_ok=True)
    return folder


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    if report.when == "call" and report.failed:
        desktop.screenshot(_artifacts_of(item) / "failure.png")


@pytest.fixture
def artifacts(request):
    return _artifacts_of(request.node)


@pytest.fixture
def screenshot(artifacts):
    """Keeps a screenshot of the whole display under the given name."""
    return lambda name: desktop.screenshot(artifacts / f"{name}.png")


@pytest.fixture
def server(request):
    """The workspace on 443 (scenario 'workspace' until the test sets another), with the proxy."""
    certs = request.config.getoption("--certs")
    with WorkspaceServer(certs, proxy_port=PROXY_PORT) as running:
        yield running


@pytest.fixture(autouse=True)
def session_bus(monkeypatch):
    """A session bus of the test's own, as each login has: the accessibility bus that the
    program starts on it then lives and ends with this test, and no earlier program's can stand
    in its way."""
    daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                              stdout=subprocess.PIPE, text=True)
    monkeypatch.setenv("DBUS_SESSION_BUS_ADDRESS", daemon.stdout.readline().strip())
    yield
    daemon.terminate()
    daemon.wait(10)


@pytest.fixture
def profile(tmp_path):
    return Profile(tmp_path / "home")


@pytest.fixture
def launch(request, profile, artifacts):
    """Starts the program, by default with this test's profile; every start is ended afterwards."""
    executable = request.config.getoption("--program")
    started = []

    def start(with_profile=None, env=None, app=None):
        program = Program(app or executable, with_profile or profile, artifacts, env)
        started.append(program)
        return program

    yield start
    for program in started:
        program.stop()
