#!/usr/bin/env python3
"""Compile time of faultwise against a minimal syn derive and hand-written
impls, side by side in one run (so that the machine's drift falls on all of
them alike), as medians and ratios.

    python3 bench/compile_time.py [--runs 5] [--n 300] [--only ready|shared|rebuild] [--keep]

Run from anywhere; standard library only. Needs cargo, and the Debian
packages librust-syn-dev, librust-quote-dev and librust-proc-macro2-dev,
whose crates (under /usr/share/cargo/registry) cargo reads offline through
a CARGO_HOME of its own in the scratch directory; nothing global is touched.
Report `uptime` beside the figures.

ready    Clean build of each derive's whole chain, after which a user crate
         can start compiling, at cargo's default -j and at -j2:
           syn        proc-macro2, quote, syn and a proc-macro that parses
                      the item into a syn::DeriveInput and emits nothing
                      (the cheapest real syn derive);
           faultwise  faultwise-derive (its build script and the engine),
                      faultwise-bridge and the faultwise runtime.
shared   Clean build, to the binary, of a user crate in a graph that has syn
         already (as most projects have, for serde's derive and the like):
         one item derives the syn derive above, and one error enum has
           syn        impls written by hand (only syn's chain is built);
           faultwise  faultwise::Error (faultwise's chain beside syn's).
         At the default -j and at -j2: at -j2 the two chains share the two
         slots, and how the engine takes them shows.
rebuild  A user crate of --n error enums of 8 variants (messages with
         fields, a source, From conversions, transparent), rebuilt after
         `touch src/main.rs`, with the impls
           hand       written by hand (the floor);
           syn        written by hand, plus the syn derive above on each
                      enum (what parsing every item with syn costs);
           faultwise  derived by faultwise::Error.
         Before measuring, the three binaries must print the same text.

Every build runs with CARGO_INCREMENTAL=0: faultwise is a path dependency
here, which cargo would build incrementally, and registry crates such as syn
never are. Each run builds the flavours in turn, alternating their order.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REGISTRY = "/usr/share/cargo/registry"
PROJECT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# One enum's variants: (faultwise attribute, variant, its Display arm, its source() arm).
VARIANTS = [
    ('#[error("not found: {name}")]', "NotFound { name: String }",
     'Self::NotFound { name } => write!(f, "not found: {}", name)',
     "Self::NotFound { .. } => None"),
    ('#[error("cannot read {path}")]', "Io { path: String, #[source] source: std::io::Error }",
     'Self::Io { path, .. } => write!(f, "cannot read {}", path)',
     "Self::Io { source, .. } => Some(source)"),
    ("#[error(transparent)]", "Fmt(#[from] std::fmt::Error)",
     "Self::Fmt(e) => std::fmt::Display::fmt(e, f)",
     "Self::Fmt(e) => std::error::Error::source(e)"),
    ('#[error("bad value {0} of {1}")]', "Bad(u32, u32)",
     'Self::Bad(a, b) => write!(f, "bad value {} of {}", a, b)',
     "Self::Bad(..) => None"),
    ('#[error("not a number")]', "Parse(#[from] std::num::ParseIntError)",
     'Self::Parse(_) => f.write_str("not a number")',
     "Self::Parse(e) => Some(e)"),
    ('#[error("empty")]', "Empty",
     'Self::Empty => f.write_str("empty")',
     "Self::Empty => None"),
    ('#[error("code {code:?}")]', "Code { code: i64 }",
     'Self::Code { code } => write!(f, "code {:?}", code)',
     "Self::Code { .. } => None"),
    ('#[error("wrapped")]', "Wrapped(#[source] Box<dyn std::error::Error + Send + Sync>)",
     'Self::Wrapped(_) => f.write_str("wrapped")',
     "Self::Wrapped(e) => Some(&**e)"),
]

SYN_DERIVE = """\
use proc_macro::TokenStream;

#[proc_macro_derive(SynMin, attributes(error, source, from))]
pub fn syn_min(input: TokenStream) -> TokenStream {
    let _item: syn::DeriveInput = syn::parse(input).expect("not an item");
    TokenStream::new()
}
"""


def log(message):
    print(message, file=sys.stderr, flush=True)


def strip_attrs(variant):
    """The variant without the helper attributes, for the hand-written flavours."""
    for attr in ("#[source] ", "#[from] "):
        variant = variant.replace(attr, "")
    return variant


def user_source(flavour, n, syn_item=False):
    out = ["#![allow(dead_code)]", ""]
    if syn_item:
        out += ["#[derive(synmin::SynMin)]", "pub struct ParsedBySyn;", ""]
    for i in range(n):
        if flavour == "faultwise":
            out.append("#[derive(Debug, faultwise::Error)]")
        elif flavour == "syn":
            out.append("#[derive(Debug, synmin::SynMin)]")
        else:
            out.append("#[derive(Debug)]")
        out.append(f"pub enum E{i} {{")
        for attr, variant, _, _ in VARIANTS:
            if flavour == "faultwise":
                out.append(f"    {attr}\n    {variant},")
            elif flavour == "syn":
                # The syn derive reads the helper attributes too.
                out.append(f"    {attr}\n    {variant},")
            else:
                out.append(f"    {strip_attrs(variant)},")
        out.append("}")
        if flavour != "faultwise":
            arms = "\n".join(f"            {d}," for _, _, d, _ in VARIANTS)
            sources = "\n".join(f"            {s}," for _, _, _, s in VARIANTS)
            out.append(f"""impl std::fmt::Display for E{i} {{
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {{
        match self {{
{arms}
        }}
    }}
}}
impl std::error::Error for E{i} {{
    fn source(&self) -> Option<&(dyn std::error::Error + 'static)> {{
        match self {{
{sources}
        }}
    }}
}}
impl From<std::fmt::Error> for E{i} {{
    fn from(e: std::fmt::Error) -> Self {{ Self::Fmt(e) }}
}}
impl From<std::num::ParseIntError> for E{i} {{
    fn from(e: std::num::ParseIntError) -> Self {{ Self::Parse(e) }}
}}""")
        out.append("")
    last = n - 1
    out.append(f"""fn main() {{
    let parse: E{last} = "x".parse::<u8>().unwrap_err().into();
    println!("{{}} / {{}} / {{}}", E0::Bad(1, 2), E{last}::Code {{ code: -3 }}, parse);
    println!("{{:?}}", std::error::Error::source(&parse).map(|e| e.to_string()));
}}""")
    return "\n".join(out) + "\n"


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def make_crates(scratch, n):
    """The syn derive, and a user crate per flavour (`ready` builds their
    dependency chains alone)."""
    write(os.path.join(scratch, "synmin", "Cargo.toml"), """\
[package]
name = "synmin"
version = "0.1.0"
edition = "2021"

[lib]
proc-macro = true

[dependencies]
syn = "1"
""")
    write(os.path.join(scratch, "synmin", "src", "lib.rs"), SYN_DERIVE)
    crates = {}
    syn_dep = 'synmin = { path = "../synmin" }\n'
    faultwise_dep = f'faultwise = {{ path = "{PROJECT}/faultwise" }}\n'
    for flavour in ("hand", "syn", "faultwise", "shared-syn", "shared-faultwise"):
        deps = {"hand": "", "syn": syn_dep, "faultwise": faultwise_dep, "shared-syn": syn_dep,
                "shared-faultwise": syn_dep + faultwise_dep}[flavour]
        root = os.path.join(scratch, f"user-{flavour}")
        write(os.path.join(root, "Cargo.toml"), f"""\
[package]
name = "bench-{flavour}"
version = "0.1.0"
edition = "2021"

[dependencies]
{deps}
[workspace]
""")
        if flavour.startswith("shared-"):
            source = user_source(flavour[len("shared-"):], 1, syn_item=flavour == "shared-faultwise")
        else:
            source = user_source(flavour, n)
        write(os.path.join(root, "src", "main.rs"), source)
        crates[flavour] = root
    return crates


def cargo_env(scratch):
    home = os.path.join(scratch, "cargo-home")
    write(os.path.join(home, "config.toml"), f"""\
[source.crates-io]
replace-with = "debian-packages"

[source.debian-packages]
directory = "{REGISTRY}"

[net]
offline = true
""")
    env = {k: v for k, v in os.environ.items()
           if k not in ("CARGO_TARGET_DIR", "CARGO_BUILD_JOBS", "RUSTFLAGS", "CXX", "CXXFLAGS",
                        "FAULTWISE_UNITY", "RUSTC_WRAPPER")}
    env.update(CARGO_HOME=home, CARGO_INCREMENTAL="0")
    return env


def cargo(args, cwd, env):
    r = subprocess.run(["cargo"] + args, cwd=cwd, env=env, capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit(f"cargo {' '.join(args)} failed in {cwd}:\n{r.stderr[-4000:]}")
    return r.stdout


def timed(args, cwd, env):
    start = time.perf_counter()
    cargo(args, cwd, env)
    return time.perf_counter() - start


def median(values):
    return statistics.median(values)


def clean_builds(builds, env, runs, mode, title):
    """Times each (name: (crate, cargo arguments)) of `builds` from a clean
    target directory at the default -j and at -j2, alternating, and prints
    the medians and faultwise over syn."""
    names = list(builds)
    times = {(j, name): [] for j in ("default", "2") for name in names}
    for run in range(runs):
        order = names if run % 2 == 0 else list(reversed(names))
        for jobs in ("default", "2"):
            for name in order:
                root, args = builds[name]
                shutil.rmtree(os.path.join(root, "target"), ignore_errors=True)
                j = [] if jobs == "default" else ["-j", jobs]
                times[(jobs, name)].append(timed(["build"] + args + j, root, env))
        log(f"{mode}: run {run + 1}/{runs}")
    print(f"\n## {mode}: {title} (s, median of {runs})\n")
    print("| -j | syn | faultwise | faultwise / syn |")
    print("|---|---|---|---|")
    for jobs in ("default", "2"):
        s, f = median(times[(jobs, "syn")]), median(times[(jobs, "faultwise")])
        print(f"| {jobs} | {s:.2f} | {f:.2f} | {f / s:.2f} |")


def same_output(roots, env):
    """Builds each crate and stops unless their binaries print the same."""
    printed = {}
    for name, root in roots.items():
        cargo(["build"], root, env)
        binary = os.path.join(root, "target", "debug", "bench-" + os.path.basename(root)[len("user-"):])
        printed[name] = subprocess.run([binary], capture_output=True, text=True, check=True).stdout
    if len(set(printed.values())) != 1:
        sys.exit("the flavours print different things:\n" + "".join(f"{k}: {v}" for k, v in printed.items()))


def ready(crates, env, runs):
    # Each flavour's chain built alone: the derive and what it needs.
    builds = {"syn": (crates["syn"], ["-p", "synmin"]), "faultwise": (crates["faultwise"], ["-p", "faultwise"])}
    clean_builds(builds, env, runs, "ready", "clean build of the derive's chain")


def shared(crates, env, runs):
    same_output({"syn": crates["shared-syn"], "faultwise": crates["shared-faultwise"]}, env)
    builds = {"syn": (crates["shared-syn"], []), "faultwise": (crates["shared-faultwise"], [])}
    clean_builds(builds, env, runs, "shared", "clean build to the binary, syn already in the graph")


def rebuild(crates, env, runs, n):
    flavours = ("hand", "syn", "faultwise")
    same_output({flavour: crates[flavour] for flavour in flavours}, env)
    times = {f: [] for f in flavours}
    for run in range(runs):
        order = flavours if run % 2 == 0 else tuple(reversed(flavours))
        for flavour in order:
            os.utime(os.path.join(crates[flavour], "src", "main.rs"))
            times[flavour].append(timed(["build"], crates[flavour], env))
        log(f"rebuild: run {run + 1}/{runs}")
    hand = median(times["hand"])
    print(f"\n## rebuild: {n} enums of {len(VARIANTS)} variants after touch (s, median of {runs})\n")
    print("| flavour | wall | / hand |")
    print("|---|---|---|")
    for flavour in flavours:
        print(f"| {flavour} | {median(times[flavour]):.2f} | {median(times[flavour]) / hand:.2f} |")
    print(f"\nfaultwise / syn: {median(times['faultwise']) / median(times['syn']):.2f}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--n", type=int, default=300)
    ap.add_argument("--only", choices=("ready", "shared", "rebuild"))
    ap.add_argument("--keep", action="store_true", help="keep the scratch directory")
    a = ap.parse_args()
    if not os.path.isdir(REGISTRY) or not any(d.startswith("syn-1") for d in os.listdir(REGISTRY)):
        sys.exit("syn is not in " + REGISTRY + ": apt-get install librust-syn-dev librust-quote-dev "
                 "librust-proc-macro2-dev")
    scratch = tempfile.mkdtemp(prefix="faultwise-compile-time-")
    try:
        env = cargo_env(scratch)
        crates = make_crates(scratch, a.n)
        load = os.getloadavg()
        print(f"nproc {os.cpu_count()}, load {load[0]:.2f} at the start")
        if a.only in (None, "ready"):
            ready(crates, env, a.runs)
        if a.only in (None, "shared"):
            shared(crates, env, a.runs)
        if a.only in (None, "rebuild"):
            rebuild(crates, env, a.runs, a.n)
        print(f"\nload {os.getloadavg()[0]:.2f} at the end")
    finally:
        if a.keep:
            log("kept " + scratch)
        else:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
