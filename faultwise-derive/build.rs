//! Compiles the C++ engine (every `.cpp` under `engine/src/`) into a static
//! library and links it into the proc-macro.
//!
//! No build-helper crate: this is the whole driver, following the conventions
//! of the `cc` crate so that what users set for `-sys` crates applies here:
//! `CXX`, `CXXFLAGS`, `AR` and `CXXSTDLIB`, each also as `HOST_*` and
//! `*_<target>` (`build/toolchain.rs`), GNU-style compilers and MSVC's, and
//! cargo's jobserver for parallel compiles (`build/jobserver.rs`).
//!
//! Most of a translation unit's compile time is the standard headers, paid
//! once per unit, so the sources are compiled as a few unity units (each a
//! generated file including several `.cpp`). Each file keeps its internal
//! names in a namespace of its own, so files cannot clash; a unit that still
//! does not compile as a whole (something one file leaks into the next on an
//! unusual toolchain) is split and tried again, with a warning. `FAULTWISE_UNITY=N` asks for N units,
//! `0` for one per file.
//!
//! It also probes for the unstable `Error::provide` API
//! (`build/provide_probe.rs`) and sets `cfg(faultwise_provide)`. The runtime
//! crate has no build script: the derive writes its `provide` items too
//! (`__provide_support`), so the two always agree.
//!
//! Cargo compiles this script before anything else can start, so it is kept
//! plain, which compiles fast (`bench/NOTES.md`): loops over indices rather
//! than iterator chains, `match` rather than closures, paths and arguments as
//! `String`s put together and searched by the helpers of `build/text.rs`
//! rather than by `format!`, `Path` and `str` patterns, few element types in
//! vectors, no derives, no thread per compiler (each one's output goes to a
//! file). Saves about 0.2 s of the script's compile at `-j2`; re-measure:
//! `cargo build -p faultwise-derive -j2 --timings` in a fresh target
//! directory, the build script's unit.

// What these lints suggest instead (`vec!`, iterator adapters) is what the
// plain code avoids.
#![allow(clippy::needless_range_loop, clippy::same_item_push, clippy::vec_init_then_push)]

#[path = "build/jobserver.rs"]
mod jobserver;
#[path = "build/provide_probe.rs"]
mod provide_probe;
#[path = "build/text.rs"]
mod text;
#[path = "build/toolchain.rs"]
mod toolchain;

use std::env;
use std::fs::{self, File};
use std::io;
use std::path::Path;

use jobserver::Client;
use text::{cat, join, number, path_before, relative, trim};
use toolchain::{CommandLine, Target, Toolchain};

const LIB_NAME: &str = "faultwise_engine";

/// The engine's C entry points, which the proc-macro links (declared in `faultwise-bridge`).
const ENTRY_POINTS: &[&str] = &["faultwise_engine_v2_derive", "faultwise_engine_v2_free"];

/// Engine sources the proc-macro never calls: the Rust lexer serves the
/// `faultwise-expand` tool, the tests and the fuzzer, which read source
/// text; the compiler hands the derive tokens already lexed.
const NOT_IN_PROC_MACRO: &[[&str; 2]] = &[["tokens", "lexer.cpp"]];

/// More units cost more CPU (the headers again) for less wall time; past a
/// point the extra header work outweighs the parallelism. With fewer jobs
/// than this, one unit per job. Re-measure: `bench/build_time.sh` (wall) and `bench/engine_units.sh N`
/// (CPU per unit); `bench/NOTES.md` has the figures.
const MAX_UNITY_UNITS: usize = 11;

/// How long the engine looks for a free slot when none was free as it
/// started and its lent slot is back: long enough for a small sibling unit
/// (the bridge) to end, short against one that holds a slot for seconds.
/// Looked for after the lend, so that no unit waits for a slot meanwhile.
const FREE_SLOT_WAIT: std::time::Duration = std::time::Duration::from_millis(100);

/// How long, with no slot free, the engine lends its own slot to the build:
/// it comes back as soon as cargo has nothing else to start, which is once
/// syn and the like have started; past this the engine goes on regardless,
/// so that a graph with much else to do delays it little.
const LEND_LONGEST: std::time::Duration = std::time::Duration::from_millis(1500);

fn main() {
    // The probe's rustc runs while the engine's compilers do.
    let provide = provide_probe::start();
    cargo("rerun-if-changed", "build");

    let manifest_dir = path_var("CARGO_MANIFEST_DIR");
    let out_dir = path_var("OUT_DIR");
    let src_dir = join(&join(&manifest_dir, "engine"), "src");

    // Every file under src/ (sources, headers, any tables they include).
    let files = collect_files(&src_dir);
    cargo("rerun-if-changed", &src_dir);
    let mut skipped = Vec::new();
    for [dir, name] in NOT_IN_PROC_MACRO {
        skipped.push(join(&join(&src_dir, dir), name));
    }
    let mut sources = Vec::new();
    for file in &files {
        cargo("rerun-if-changed", file);
        let mut skip = false;
        for name in &skipped {
            skip |= name == file;
        }
        if file.ends_with(".cpp") && !skip {
            sources.push(file.clone());
        }
    }
    if sources.is_empty() {
        fail(&cat(&["no C++ sources found under ", &src_dir]));
    }

    let mut crt_static = false;
    for feature in &text::split(&var("CARGO_CFG_TARGET_FEATURE").unwrap_or_default(), b',') {
        crt_static |= feature == "crt-static";
    }
    let target = Target {
        triple: var("TARGET").unwrap_or_default(),
        host: var("HOST").unwrap_or_default(),
        opt_level: var("OPT_LEVEL").unwrap_or_default(),
        crt_static,
    };
    for setting in toolchain::SETTINGS {
        for name in &toolchain::var_names(setting, &target) {
            cargo("rerun-if-env-changed", name);
        }
    }
    let toolchain = Toolchain::new(&target, &var, &src_dir);

    let obj_dir = join(&out_dir, "engine-obj");
    let _ = fs::remove_dir_all(&obj_dir);
    if let Err(e) = fs::create_dir_all(&obj_dir) {
        fail_io("cannot create", &obj_dir, &e);
    }

    let jobs = match var("NUM_JOBS").as_deref().and_then(number) {
        Some(jobs) => jobs.max(1),
        None => match std::thread::available_parallelism() {
            Ok(n) => n.get(),
            Err(_) => 1,
        },
    };
    cargo("rerun-if-env-changed", "FAULTWISE_UNITY");
    // One unit per slot free as the engine starts: a byte appears in the
    // pipe only when cargo has nothing else to start (it takes a released
    // byte first), so these are slots nobody else wanted. With the machine
    // to itself the engine gets them all. With none free (beside syn, say),
    // it first lends its own slot to the build, so that what waits for one
    // starts before the engine rather than after it, then looks a little
    // longer for a free slot, and otherwise compiles as one unit, which
    // costs the least CPU and takes no slot another unit waits for.
    // Re-measure: `python3 ../shared/bench/compare.py --only ready-shared`
    // (`-j2`) and `--only ready` (`-j2`, where the engine alone wants both
    // slots).
    let jobserver = Client::from_env();
    let most = jobs.min(MAX_UNITY_UNITS);
    let held = match &jobserver {
        Some(client) if most > 1 => {
            let mut held = client.take_free(most - 1);
            // A slot still lent is repaid by the next byte, not taken.
            if held.is_empty() && client.lend_own_slot(LEND_LONGEST) {
                held = client.take_free_within(most - 1, FREE_SLOT_WAIT);
            }
            held
        }
        _ => Vec::new(),
    };
    let units = if jobserver.is_some() { 1 + held.len() } else { most };
    // FAULTWISE_UNITY=0: one unit per file; =N: N unity units.
    let plan = match var("FAULTWISE_UNITY").as_deref().map(trim).and_then(number) {
        Some(0) => {
            let mut units = Vec::new();
            for source in &sources {
                let mut unit = Vec::new();
                unit.push(source.clone());
                units.push(unit);
            }
            units
        }
        Some(count) => plan_units(&sources, count),
        None => plan_units(&sources, units),
    };
    let build = Build { toolchain: &toolchain, src_dir: &src_dir, obj_dir: &obj_dir, jobs, jobserver };
    let objects = build.compile_units(plan, held);
    if let Some(client) = &build.jobserver {
        client.settle();
    }

    let lib_path = join(&out_dir, &toolchain.library_file(LIB_NAME));
    let _ = fs::remove_file(&lib_path);
    let archive = toolchain.archive(&lib_path, &objects);
    announce(&archive);
    let output = match archive.command().output() {
        Ok(output) => output,
        Err(e) => fail(&cannot_run(&archive, "archiver", "AR", &e)),
    };
    if !output.status.success() {
        fail(&cat(&[
            "archiving the engine failed (",
            &output.status.to_string(),
            "): ",
            &archive.display(),
            "\n",
            &String::from_utf8_lossy(&output.stdout),
            &String::from_utf8_lossy(&output.stderr),
        ]));
    }

    check_link(&toolchain, &out_dir, &obj_dir);

    cargo("rustc-link-search", &cat(&["native=", &out_dir]));
    // Whole: the engine's entry points are called from the bridge, which
    // the linker reads after this crate's own libraries, so it would pull
    // nothing out of the archive on its own.
    cargo("rustc-link-lib", &cat(&["static:+whole-archive=", LIB_NAME]));
    if let Some(stdlib) = &toolchain.cxx_stdlib {
        cargo("rustc-link-lib", &cat(&["dylib=", stdlib]));
    }
    provide_probe::finish(provide);
}

/// One `cargo:KEY=VALUE` line: a single `println!` for the whole script.
fn cargo(key: &str, value: &str) {
    println!("cargo:{key}={value}");
}

/// A command about to run, shown by `cargo build -vv` (cargo reads only the
/// `cargo:` lines).
fn announce(line: &CommandLine) {
    println!("{}", cat(&["running: ", &line.display()]));
}

/// Links the archive as the proc-macro will be linked, so that an archive for
/// another target or for another C++ runtime is reported here, with what to
/// set, and not as a proc-macro rustc cannot load. A linker that cannot be
/// started is left for rustc to report.
fn check_link(toolchain: &Toolchain, lib_dir: &str, obj_dir: &str) {
    let output = join(obj_dir, "link_check.so");
    let linker = var("RUSTC_LINKER");
    let Some(line) = toolchain.link_check(linker.as_deref(), lib_dir, LIB_NAME, ENTRY_POINTS, &output) else {
        return;
    };
    announce(&line);
    if let Ok(result) = line.command().output() {
        if !result.status.success() {
            let report = cat(&[&String::from_utf8_lossy(&result.stdout), &String::from_utf8_lossy(&result.stderr)]);
            fail(&toolchain::link_failed(toolchain, &report));
        }
    }
    let _ = fs::remove_file(&output);
}

fn var(name: &str) -> Option<String> {
    env::var(name).ok()
}

/// A directory cargo names. Paths are handled as text here; one that is not
/// UTF-8 could not be handed to rustc in `cargo:` lines anyway.
fn path_var(name: &str) -> String {
    match var(name) {
        Some(path) => path,
        None => fail(&cat(&[name, " is not set or not UTF-8"])),
    }
}

fn cannot_run(line: &CommandLine, what: &str, variable: &str, error: &io::Error) -> String {
    cat(&[
        "cannot run the ",
        what,
        " `",
        &line.display(),
        "` (set ",
        variable,
        " to choose another): ",
        &error.to_string(),
    ])
}

/// The files under `root`, in name order.
fn collect_files(root: &str) -> Vec<String> {
    let mut files: Vec<String> = Vec::new();
    // A work list rather than recursion.
    let mut pending = Vec::new();
    pending.push(root.to_string());
    while let Some(dir) = pending.pop() {
        let entries = match fs::read_dir(&dir) {
            Ok(entries) => entries,
            Err(e) => fail_io("cannot read", &dir, &e),
        };
        for entry in entries {
            let path = match entry {
                Ok(entry) => join(&dir, &entry.file_name().to_string_lossy()),
                Err(e) => fail_io("cannot read", &dir, &e),
            };
            if Path::new(&path).is_dir() {
                pending.push(path);
            } else {
                // A few dozen files: keeping them in order as found is cheaper
                // to build than a sort.
                let mut at = files.len();
                while at > 0 && path_before(&path, &files[at - 1]) {
                    at -= 1;
                }
                files.insert(at, path);
            }
        }
    }
    files
}

/// Splits the sources (in name order) into `count` unity units of about
/// equal size: largest first, each into the unit smallest so far (ties go
/// to the first). Each unit keeps name order.
fn plan_units(sources: &[String], count: usize) -> Vec<Vec<String>> {
    let count = count.clamp(1, sources.len());
    // Sizes, totals and assignments share one element type.
    let mut sizes: Vec<usize> = Vec::with_capacity(sources.len());
    let mut unit_of: Vec<usize> = Vec::with_capacity(sources.len());
    for source in sources {
        sizes.push(match fs::metadata(source) {
            Ok(meta) => meta.len() as usize,
            Err(_) => 0,
        });
        unit_of.push(usize::MAX);
    }
    let mut totals: Vec<usize> = Vec::with_capacity(count);
    for _ in 0..count {
        totals.push(0);
    }
    for _ in 0..sources.len() {
        let mut largest = usize::MAX;
        for i in 0..sources.len() {
            if unit_of[i] == usize::MAX && (largest == usize::MAX || sizes[i] > sizes[largest]) {
                largest = i;
            }
        }
        let mut smallest = 0;
        for unit in 1..count {
            if totals[unit] < totals[smallest] {
                smallest = unit;
            }
        }
        totals[smallest] += sizes[largest];
        unit_of[largest] = smallest;
    }
    let mut units = Vec::with_capacity(count);
    for unit in 0..count {
        let mut members = Vec::new();
        for i in 0..sources.len() {
            if unit_of[i] == unit {
                members.push(sources[i].clone());
            }
        }
        units.push(members);
    }
    units
}

struct Build<'a> {
    toolchain: &'a Toolchain,
    src_dir: &'a str,
    obj_dir: &'a str,
    jobs: usize,
    jobserver: Option<Client>,
}

impl Build<'_> {
    /// Compiles each unit to one object. When a unity unit fails, the file
    /// its first error is in is compiled alone: if that fails too, the error
    /// is the file's own and is reported once; if not, something one file
    /// leaks into another is at fault, and the unit is split in two and tried
    /// again, which costs a round or two, not the whole unity build.
    fn compile_units(&self, plan: Vec<Vec<String>>, mut held: Vec<u8>) -> Vec<String> {
        let object_extension = self.toolchain.object_extension();
        let mut objects = Vec::new();
        let mut pending = plan;
        let mut round = 0;
        while !pending.is_empty() {
            // Each unit's files are named by its round and place:
            // `unit_R_I.cpp` (a unity source), `.o` or `.obj`, `.log` (its
            // compiler's output).
            let mut stems = Vec::new();
            let mut sources = Vec::new();
            for index in 0..pending.len() {
                let stem = join(self.obj_dir, &cat(&["unit_", &round.to_string(), "_", &index.to_string()]));
                sources.push(self.unit_source(&pending[index], &stem));
                stems.push(stem);
            }
            let line =
                |index: usize| self.toolchain.compile(&sources[index], &cat(&[&stems[index], ".", object_extension]));
            let held = std::mem::take(&mut held);
            let statuses =
                jobserver::run_commands(pending.len(), self.jobs, self.jobserver.as_ref(), held, &mut |index| {
                    let line = line(index);
                    announce(&line);
                    let mut command = line.command();
                    command.stdout(log_file(&stems[index])).stderr(log_file(&stems[index]));
                    command
                });
            let mut next = Vec::new();
            for index in 0..pending.len() {
                let status = match &statuses[index] {
                    Ok(status) => *status,
                    Err(e) => fail(&toolchain::no_compiler(&self.toolchain.compiler, &e.to_string())),
                };
                if status.success() {
                    objects.push(cat(&[&stems[index], ".", object_extension]));
                    continue;
                }
                let report = read_log(&stems[index]);
                // Before a failure is taken for the engine's: a compiler
                // without C++20 fails every unit, and gets one plain message.
                if round == 0 && next.is_empty() {
                    self.check_cxx20();
                }
                let members = &pending[index];
                if members.len() == 1 {
                    self.fail_compile(&members[0], &line(index), &stems[index]);
                }
                let first = trim(text::first_error(&report).unwrap_or(""));
                self.compile_alone(culprit(members, first), &stems[index]);
                let mut names = String::new();
                for member in members {
                    if !names.is_empty() {
                        names.push_str(", ");
                    }
                    names.push_str(relative(member, self.src_dir));
                }
                cargo(
                    "warning",
                    &cat(&["engine files ", &names, " do not compile as one unit (", first, "); splitting them"]),
                );
                // Alternate files: neighbours in name order (expand_a,
                // expand_b) are the likeliest to share headers and names.
                let (mut even, mut odd) = (Vec::new(), Vec::new());
                for member in members {
                    if even.len() == odd.len() {
                        even.push(member.clone());
                    } else {
                        odd.push(member.clone());
                    }
                }
                next.push(even);
                next.push(odd);
            }
            pending = next;
            round += 1;
        }
        objects
    }

    /// Compiles one file of a failed unit (files `UNIT_alone.*`) by itself and stops the build if it
    /// fails: the error is then its own and not one of the unit.
    fn compile_alone(&self, source: &str, unit_stem: &str) {
        let stem = cat(&[unit_stem, "_alone"]);
        let line = self.toolchain.compile(source, &cat(&[&stem, ".", self.toolchain.object_extension()]));
        announce(&line);
        let mut command = line.command();
        command.stdout(log_file(&stem)).stderr(log_file(&stem));
        match command.status() {
            Ok(status) if status.success() => {}
            Ok(_) => self.fail_compile(source, &line, &stem),
            Err(e) => fail(&toolchain::no_compiler(&self.toolchain.compiler, &e.to_string())),
        }
    }

    /// A compile error of the engine: the compiler's output first (its
    /// beginning, where the cause is), then which file and command.
    fn fail_compile(&self, source: &str, line: &CommandLine, stem: &str) -> ! {
        let report = read_log(stem);
        let mut shown = 0;
        let mut lines = 0;
        let bytes = report.as_bytes();
        for at in 0..bytes.len() {
            if bytes[at] == b'\n' {
                lines += 1;
                if lines == SHOWN_LINES {
                    shown = at;
                }
            }
        }
        let more = if lines > SHOWN_LINES {
            cat(&["\n... ", &(lines - SHOWN_LINES).to_string(), " more lines in ", stem, ".log"])
        } else {
            shown = report.len();
            String::new()
        };
        fail(&cat(&[
            "the C++ engine does not compile:\n\n",
            trim(&report[..shown]),
            &more,
            "\n\nwhile compiling ",
            relative(source, self.src_dir),
            " with `",
            &line.display(),
            "`",
        ]))
    }

    /// The file a unit compiles: a single file itself; several through a
    /// generated file beside the unit's object that includes them.
    fn unit_source(&self, members: &[String], stem: &str) -> String {
        if members.len() == 1 {
            return members[0].clone();
        }
        let mut text = String::from("// Generated by build.rs: one unity translation unit of the engine.\n");
        for member in members {
            text.push_str("#include \"");
            for c in member.chars() {
                text.push(if c == '\\' { '/' } else { c });
            }
            text.push_str("\"\n");
        }
        let source = cat(&[stem, ".cpp"]);
        write_file(&source, &text);
        source
    }

    /// Stops with one plain message when the compiler is not a C++20
    /// compiler, rather than a page of errors from the engine's sources.
    fn check_cxx20(&self) {
        let source = join(self.obj_dir, "cxx20_probe.cpp");
        write_file(&source, toolchain::CXX20_PROBE);
        let object = join(self.obj_dir, &cat(&["cxx20_probe.", self.toolchain.object_extension()]));
        let output = match self.toolchain.compile(&source, &object).command().output() {
            Ok(output) => output,
            Err(e) => fail(&toolchain::no_compiler(&self.toolchain.compiler, &e.to_string())),
        };
        if !output.status.success() {
            let report = cat(&[&String::from_utf8_lossy(&output.stdout), &String::from_utf8_lossy(&output.stderr)]);
            fail(&toolchain::cxx20_missing(&self.toolchain.compiler, &report));
        }
    }
}

/// The member of a failed unit that its first error names (compilers report
/// a path as it was included), else the first member.
fn culprit<'m>(members: &'m [String], first_error: &str) -> &'m str {
    for member in members {
        if text::contains(first_error, member) {
            return member;
        }
    }
    &members[0]
}

/// How much of a compiler's report a failure shows: enough for the first
/// error and its context, which is the cause; the rest stays in the log.
const SHOWN_LINES: usize = 60;

/// The log file `STEM.log` that a compiler writes its output to, opened for
/// appending, so that its output and its errors go to the same file.
fn log_file(stem: &str) -> File {
    let log = cat(&[stem, ".log"]);
    match File::options().create(true).append(true).open(&log) {
        Ok(file) => file,
        Err(e) => fail_io("cannot create", &log, &e),
    }
}

/// A compiler's output, from its log file.
fn read_log(stem: &str) -> String {
    let report = fs::read(cat(&[stem, ".log"])).unwrap_or_default();
    String::from_utf8_lossy(&report).into_owned()
}

fn write_file(path: &str, text: &str) {
    if let Err(e) = fs::write(path, text) {
        fail_io("cannot write", path, &e);
    }
}

/// Fails with "`doing` `path`: `error`".
fn fail_io(doing: &str, path: &str, error: &io::Error) -> ! {
    fail(&cat(&[doing, " ", path, ": ", &error.to_string()]))
}

fn fail(message: &str) -> ! {
    eprintln!("\nerror: {message}\n");
    std::process::exit(1);
}
