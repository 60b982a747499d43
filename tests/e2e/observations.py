"""Readings of what the program did, from the workspace's records and the accessibility tree."""

from dataclasses import dataclass

import accessibility

CONNECT_FAILURE = "Quenlix could not connect. Check your internet connection and try again."
UNAVAILABLE = "Quenlix is temporarily unavailable. Your saved work is safe. Try again shortly."


def from_engine(request):
    """Requests that the web engine made itself (navigations, sub-resources), not the probe."""
    user_agent = dict((k.lower(), v) for k, v in request["headers"]).get("user-agent", "")
    return "AppleWebKit" in user_agent


def probes(records):
    """The workspace probes that reached the server: GET /app made by anything but the engine."""
    return [r for r in records.requests
            if r["scheme"] == "https" and r["path"] == "/app" and not from_engine(r)]


def attempts(records):
    """Probes, counting those that ended in the TLS handshake."""
    return len(probes(records)) + len(records.tls_failures)


def page_loads(records, page=None):
    return [r for r in records.reports if r.get("event") == "load" and page in (None, r.get("page"))]


@dataclass
class ConnectionScreen:
    button: accessibility.Node
    error: str
    status: str


def connection_screen(tree):
    """The launcher as its reader sees it, or None while the window shows no such page."""
    documents = [d for d in tree.find(role="document web") if d.find(role="push button")]
    if not documents:
        return None
    document = documents[0]
    buttons = document.find(role="push button")
    alerts = [n.text for n in document.walk() if n.role == "notification" and n.text]
    statuses = [n.text for n in document.walk() if n.role == "status bar" and n.text]
    return ConnectionScreen(buttons[0], alerts[0] if alerts else "", statuses[0] if statuses else "")


def wait_for_failure(pid, timeout=30):
    """The connection screen once it shows a failure (its button then reads 'Try again')."""
    def failed(tree):
        screen = connection_screen(tree)
        return screen if screen and screen.button.name == "Try again" and screen.error else None
    return accessibility.wait_for(pid, failed, timeout)
