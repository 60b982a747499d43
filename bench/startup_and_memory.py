"""Measures, for the client and for the bare engine program, in alternating fresh runs:

- start-up: from exec to the client's workspace probe arriving at the local server, and from
  exec to the bare program's one script message;
- idle peak memory: VmHWM of the UI process a few seconds after that point, the client resting
  on its connection screen (the workspace answers 503).

Each run gets an empty home, so neither program finds an engine cache of an earlier run.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from workspace_server import WorkspaceServer  # noqa: E402

STARTUP_GOAL = 1.15
MEMORY_GOAL = 1.10
IDLE_SECONDS = 3


def environment(home):
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/.config",
               XDG_DATA_HOME=f"{home}/.local/share", XDG_CACHE_HOME=f"{home}/.cache")
    for name in list(env):
        if name.lower().endswith("_proxy"):
            del env[name]
    return env


def peak_rss_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    raise RuntimeError(f"no VmHWM for {pid}")


def end(process):
    process.kill()
    process.wait(10)


def run_client(program, server, idle):
    with tempfile.TemporaryDirectory() as home:
        seen = len(server.records.requests)
        started = time.time()
        process = subprocess.Popen([program], env=environment(home), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            arrived = server.records.wait_for(
                lambda r: [q for q in r.requests[seen:] if q["path"] == "/app"], timeout=60)
            if not arrived:
                raise RuntimeError("the client's probe never arrived")
            startup = arrived[0]["time"] - started
            time.sleep(idle)
            return startup, peak_rss_kib(process.pid)
        finally:
            end(process)


def run_bare(bare, idle):
    with tempfile.TemporaryDirectory() as home:
        started = time.time()
        process = subprocess.Popen([bare, "--stay"], env=environment(home), stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, text=True)
        try:
            if process.stdout.readline().strip() != "ready":
                raise RuntimeError("the bare program posted no message")
            startup = time.time() - started
            time.sleep(idle)
            return startup, peak_rss_kib(process.pid)
        finally:
            end(process)


def summary(name, values, unit, scale=1.0):
    scaled = [v * scale for v in values]
    return (f"{name:8} median {statistics.median(scaled):8.1f} {unit}  min {min(scaled):8.1f}  "
            f"max {max(scaled):8.1f}  (n={len(scaled)})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--bare", required=True)
    parser.add_argument("--certs", required=True)
    parser.add_argument("--runs", type=int, default=10)
    args = parser.parse_args()

    results = {"client": [], "bare": []}
    with WorkspaceServer(args.certs, scenario="status-503") as server:
        run_client(args.program, server, 0)  # warm the file cache for both, unmeasured
        run_bare(args.bare, 0)
        for index in range(args.runs):
            order = [("client", lambda: run_client(args.program, server, IDLE_SECONDS)),
                     ("bare", lambda: run_bare(args.bare, IDLE_SECONDS))]
            for name, measure in order if index % 2 == 0 else reversed(order):
                results[name].append(measure())

    startup = {name: [s for s, _ in runs] for name, runs in results.items()}
    memory = {name: [m for _, m in runs] for name, runs in results.items()}
    print("start-up, exec to probe (client) / exec to script message (bare):")
    for name in results:
        print("  " + summary(name, startup[name], "ms", 1000))
    startup_ratio = statistics.median(startup["client"]) / statistics.median(startup["bare"])
    print(f"  ratio {startup_ratio:.3f} (goal <= {STARTUP_GOAL})")
    print(f"idle peak RSS of the UI process (VmHWM) after {IDLE_SECONDS} s:")
    for name in results:
        print("  " + summary(name, memory[name], "MiB", 1 / 1024))
    memory_ratio = statistics.median(memory["client"]) / statistics.median(memory["bare"])
    print(f"  ratio {memory_ratio:.3f} (goal <= {MEMORY_GOAL})")


if __name__ == "__main__":
    main()
