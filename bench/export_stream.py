"""Streams 64 MiB from a workspace page of the export test app through export_chunk, in fresh
runs, and prints the page's payload rate of each and their median."""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from workspace_server import WorkspaceServer  # noqa: E402

SIZE = 64 * 1024 * 1024
GOAL_MB_S = 40


def environment(home):
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/.config",
               XDG_DATA_HOME=f"{home}/.local/share", XDG_CACHE_HOME=f"{home}/.cache")
    return {name: value for name, value in env.items() if not name.lower().endswith("_proxy")}


def one_run(app, server):
    seen = len(server.records.reports)
    with tempfile.TemporaryDirectory() as home:
        process = subprocess.Popen([app], env=environment(home), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            loaded = server.records.wait_for(
                lambda r: any(e.get("page") == "exports" for e in r.reports[seen:]), timeout=60)
            if not loaded:
                raise RuntimeError("the exports page never loaded")
            server.export_actions.append({"kind": "stream", "size": SIZE})
            done = server.records.wait_for(
                lambda r: any(e.get("event") in ("streamed", "failed") for e in r.reports[seen:]), timeout=600)
            report = next(e for e in server.records.reports[seen:] if e.get("event") in ("streamed", "failed"))
            if not done or report["event"] != "streamed":
                raise RuntimeError(f"the stream failed: {report}")
            return SIZE / 1e6 / (report["ms"] / 1000)
        finally:
            process.kill()
            process.wait(10)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--certs", required=True)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    with WorkspaceServer(args.certs, scenario="exports") as server:
        rates = []
        for run in range(args.runs):
            rates.append(one_run(args.app, server))
            print(f"run {run + 1}: {rates[-1]:.1f} MB/s", flush=True)
    median = statistics.median(rates)
    print(f"64 MiB through export_chunk: median {median:.1f} MB/s (goal >= {GOAL_MB_S} MB/s, "
          f"{median / GOAL_MB_S:.2f} of the goal)")


if __name__ == "__main__":
    main()
