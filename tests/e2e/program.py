"""The program under test as a user's session runs it: a home of its own, started, watched, ended."""

import os
import signal
import subprocess
import threading
from contextlib import contextmanager
from pathlib import Path

import desktop
import url_handler

WINDOW_STATE = Path("app.quenlix.client") / ".window-state.json"

# Proxy settings come only from a test that asks for them.
PROXY_VARIABLES = {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "ftp_proxy"}


# The kernel keeps the first 15 bytes of a command's name.
WEB_PROCESS_NAME = "WebKitWebProcess"[:15]


def _command_name(pid):
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return ""


def _descendants(pid):
    """The ids of the processes below pid, children first."""
    found, queue = [], [pid]
    while queue:
        parent = queue.pop(0)
        children = []
        # A child is listed under the thread that started it.
        for task in Path(f"/proc/{parent}/task").glob("*"):
            try:
                children += (task / "children").read_text().split()
            except OSError:
                pass
        for child in map(int, children):
            found.append(child)
            queue.append(child)
    return found


class Profile:
    """A user's home with its XDG folders and the recording stand-in for the system's link opener.

    A test that restarts the program hands the same profile to the next start.
    """

    def __init__(self, root):
        self.home = Path(root)
        self.config = self.home / ".config"
        self.data = self.home / ".local" / "share"
        self.cache = self.home / ".cache"
        for folder in (self.config, self.data, self.cache):
            folder.mkdir(parents=True, exist_ok=True)
        self.opened_log = url_handler.install(self.data, self.config, self.home / "opened.log")

    @property
    def window_state(self):
        return self.config / WINDOW_STATE

    def opened(self):
        """The URIs that the system was asked to open, in order."""
        return url_handler.opened(self.opened_log)

    def environment(self, extra=None):
        env = {k: v for k, v in os.environ.items() if k.lower() not in PROXY_VARIABLES}
        # The menu bar is read through the accessibility bus, which GTK joins only without this.
        env.pop("NO_AT_BRIDGE", None)
        env.update(HOME=str(self.home), XDG_CONFIG_HOME=str(self.config), XDG_DATA_HOME=str(self.data),
                   XDG_CACHE_HOME=str(self.cache))
        env.update(extra or {})
        return env


class Program:
    def __init__(self, executable, profile, logs, env=None):
        self.profile = profile
        self.stderr_path = Path(logs) / "stderr.txt"
        self.stderr_path.parent.mkdir(parents=True, exist_ok=True)
        with open(self.stderr_path, "ab") as stderr:
            self.process = subprocess.Popen([str(executable)], env=profile.environment(env),
                                            stdin=subprocess.DEVNULL, stdout=stderr, stderr=stderr)
        self.pid = self.process.pid
        self._window = None

    def window(self, timeout=30):
        """The program's main window, once it is shown."""
        if self._window is None:
            self._window = desktop.find_window(self.pid, timeout=timeout)
        return self._window

    def wait_exit(self, timeout):
        """The exit code, or a TimeoutError when the process is still running after timeout s."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutError(f"the program is still running after {timeout} s") from None

    def running(self):
        return self.process.poll() is None

    @contextmanager
    def web_processes_held(self):
        """Stops each of the engine's web processes as soon as it appears, so the window shows
        no page while this lasts; yields the list of those stopped so far, and lets them go on
        at the end (once the program is gone, they end by themselves)."""
        held = []
        done = threading.Event()

        def hold():
            while not done.is_set() and self.running():
                for pid in _descendants(self.pid):
                    if pid not in held and _command_name(pid).startswith(WEB_PROCESS_NAME):
                        os.kill(pid, signal.SIGSTOP)
                        held.append(pid)
                done.wait(0.001)

        holder = threading.Thread(target=hold, daemon=True)
        holder.start()
        try:
            yield held
        finally:
            done.set()
            holder.join(5)
            for pid in held:
                try:
                    os.kill(pid, signal.SIGCONT)
                except ProcessLookupError:
                    pass

    def stop(self):
        """Ends the process if still running. Only the process itself: its process group can
        hold desktop services that it started on demand (the accessibility bus) and that
        outlive it, as they would in a user's session. The engine's helpers end with it."""
        if self.running():
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(5)
