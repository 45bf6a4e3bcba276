#!/usr/bin/env python3
"""When each unit of a clean cargo build starts and ends, and the build's
wall time, for crates side by side: what `cargo build --timings` shows,
put in one table, so that the order cargo chose and who waited for a slot
can be read off.

    python3 bench/schedule.py [--jobs 2|default] [--runs 5] [--package P]
                              [--show] NAME=DIR[:VAR=VALUE,...] ...

DIR is a crate to build. The crates of `python3 ../shared/bench/compare.py
--keep` are the ones meant (its scratch directory, with the `cargo-home`
that reads Debian's packaged crates, beside them): `faultwise-1-with-synnull`
is the user crate with syn in its graph, `syn_hand-1-with-synnull` the same
graph with the few-line syn derive instead of faultwise. Copy the faultwise
one and point its `faultwise` path at another checkout to compare two trees.
VAR=VALUE pairs after a `:`, separated by commas, are set for that variant's builds only
(`FAULTWISE_UNITY=4`, say). `--package faultwise` builds only the derive's
chain, as compare.py's ready mode does.

Each run builds every variant once, in turn, after `cargo clean`, with
CARGO_INCREMENTAL=0 as compare.py builds; the variants alternate so that
the machine's drift reaches all of them. Prints each variant's median and
sorted wall times (with --timings, a little slower than compare.py's), and
with --show the units of each variant's last build: start, end, duration.
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import time


def variant(spec):
    name, _, rest = spec.partition("=")
    directory, _, settings = rest.partition(":")
    env = {}
    for pair in filter(None, settings.split(",")):
        key, _, value = pair.partition("=")
        env[key] = value
    return name, os.path.abspath(directory), env


def cargo_env(directory, extra):
    env = dict(os.environ, CARGO_INCREMENTAL="0")
    for key in ("RUSTFLAGS", "CARGO_TARGET_DIR", "CARGO_BUILD_JOBS", "CXXFLAGS", "FAULTWISE_UNITY"):
        env.pop(key, None)
    home = os.path.join(os.path.dirname(directory), "cargo-home")
    if os.path.isdir(home):
        env["CARGO_HOME"] = home
    env.update(extra)
    return env


def units_of(directory):
    with open(os.path.join(directory, "target", "cargo-timings", "cargo-timing.html")) as f:
        found = re.search(r"const UNIT_DATA = (\[.*?\n\]);", f.read(), re.S)
    return json.loads(found.group(1)) if found else []


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--jobs", default="2")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--package")
    ap.add_argument("--show", action="store_true")
    ap.add_argument("variants", nargs="+", metavar="NAME=DIR[:VAR=VALUE,...]")
    a = ap.parse_args()
    variants = [variant(v) for v in a.variants]
    command = ["cargo", "build", "--offline", "-q", "--timings"]
    if a.jobs != "default":
        command.append("-j" + a.jobs)
    if a.package:
        command += ["-p", a.package]
    walls = {name: [] for name, _, _ in variants}
    last = {}
    for run in range(a.runs):
        for name, directory, extra in variants:
            env = cargo_env(directory, extra)
            subprocess.run(["cargo", "clean", "--offline", "-q"], cwd=directory, env=env, check=True)
            start = time.perf_counter()
            subprocess.run(command, cwd=directory, env=env, check=True)
            walls[name].append(time.perf_counter() - start)
            last[name] = units_of(directory)
        print(f"run {run + 1}/{a.runs} done", file=sys.stderr)
    load = open("/proc/loadavg").read().split()[0]
    print(f"-j {a.jobs}, {a.runs} runs, load {load} at the end")
    for name, times in walls.items():
        print(f"{name:14} median {statistics.median(times):.2f}   " + " ".join(f"{t:.2f}" for t in sorted(times)))
    if a.show:
        for name, units in last.items():
            print(f"\n{name}: start end duration unit")
            for u in sorted(units, key=lambda u: u["start"]):
                target = u["target"].strip()
                print(f"  {u['start']:5.2f} {u['start'] + u['duration']:5.2f} {u['duration']:5.2f}  {u['name']} {target}")


if __name__ == "__main__":
    main()
