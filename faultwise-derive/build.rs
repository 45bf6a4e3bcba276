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
//! generated file including several `.cpp`). A unit that does not compile as
//! a whole (two files defining the same internal name) is split and tried
//! again, with a warning. `FAULTWISE_UNITY=N` asks for N units,
//! `0` for one per file.
//!
//! It also runs the runtime crate's probe for `Error::provide` (the same
//! file), so that the derive and the runtime agree on `cfg(faultwise_provide)`.

#[path = "build/jobserver.rs"]
mod jobserver;
#[path = "build/provide_probe.rs"]
mod provide_probe;
#[path = "build/toolchain.rs"]
mod toolchain;

use std::env;
use std::fmt::Write as _;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Output;
use std::sync::Arc;

use jobserver::Client;
use toolchain::{CommandLine, Target, Toolchain};

const LIB_NAME: &str = "faultwise_engine";

/// Engine sources the proc-macro never calls: the Rust lexer serves the
/// `faultwise-expand` tool, the tests and the fuzzer, which read source
/// text; the compiler hands the derive tokens already lexed.
const NOT_IN_PROC_MACRO: &[&str] = &["tokens/lexer.cpp"];

/// More units cost more CPU (the headers again) for less wall time; past a
/// point the extra header work outweighs the parallelism. With fewer jobs
/// than this, one unit per job. `bench/NOTES.md` has the measurements.
const MAX_UNITY_UNITS: usize = 11;

fn main() {
    // The probe runs rustc once (a few tenths of a second); the engine's
    // compilers need not wait for it.
    let provide = std::thread::spawn(provide_probe::emit_provide_cfg);
    println!("cargo:rerun-if-changed=build");

    let manifest_dir = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    let src_dir = manifest_dir.join("engine").join("src");

    // Every file under src/ (sources, headers, any tables they include).
    let mut files = Vec::new();
    collect_files(&src_dir, &mut files);
    files.sort();
    println!("cargo:rerun-if-changed={}", src_dir.display());
    for file in &files {
        println!("cargo:rerun-if-changed={}", file.display());
    }
    let sources: Vec<PathBuf> = files
        .into_iter()
        .filter(|f| f.extension().is_some_and(|e| e == "cpp"))
        .filter(|f| !NOT_IN_PROC_MACRO.iter().any(|skip| f.ends_with(skip)))
        .collect();
    if sources.is_empty() {
        fail(&format!("no C++ sources found under {}", src_dir.display()));
    }

    let target = Target {
        triple: env::var("TARGET").unwrap_or_default(),
        host: env::var("HOST").unwrap_or_default(),
        opt_level: env::var("OPT_LEVEL").unwrap_or_default(),
        crt_static: env::var("CARGO_CFG_TARGET_FEATURE").is_ok_and(|f| f.split(',').any(|f| f == "crt-static")),
    };
    for setting in toolchain::SETTINGS {
        for name in toolchain::var_names(setting, &target) {
            println!("cargo:rerun-if-env-changed={name}");
        }
    }
    let toolchain = Toolchain::new(&target, &|name| env::var(name).ok(), &src_dir);

    let obj_dir = out_dir.join("engine-obj");
    let _ = fs::remove_dir_all(&obj_dir);
    fs::create_dir_all(&obj_dir).unwrap_or_else(|e| fail(&format!("cannot create {}: {e}", obj_dir.display())));
    check_cxx20(&toolchain, &obj_dir);

    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|j| j.parse::<usize>().ok())
        .or_else(|| std::thread::available_parallelism().ok().map(|n| n.get()))
        .unwrap_or(1)
        .max(1);
    println!("cargo:rerun-if-env-changed=FAULTWISE_UNITY");
    // FAULTWISE_UNITY=0: one unit per file; =N: N unity units.
    let units = match env::var("FAULTWISE_UNITY").ok().and_then(|v| v.trim().parse::<usize>().ok()) {
        Some(count) => count,
        None => jobs.min(MAX_UNITY_UNITS),
    };

    let plan = if units == 0 { sources.iter().map(|s| vec![s.clone()]).collect() } else { plan_units(&sources, units) };
    let runner = Runner { toolchain: &toolchain, jobs, jobserver: Client::from_env().map(Arc::new) };
    let objects = compile_units(&runner, plan, &src_dir, &obj_dir);

    let lib_path = out_dir.join(toolchain.library_file(LIB_NAME));
    let _ = fs::remove_file(&lib_path);
    let archive = toolchain.archive(&lib_path, &objects);
    let output = archive.command().output().unwrap_or_else(|e| fail(&cannot_run(&archive, "archiver", "AR", &e)));
    if !output.status.success() {
        fail(&failed(&archive, "archiving the engine", &output));
    }

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static={LIB_NAME}");
    if let Some(stdlib) = &toolchain.cxx_stdlib {
        println!("cargo:rustc-link-lib=dylib={stdlib}");
    }
    provide.join().expect("the provide probe does not panic");
}

/// Stops with one plain message when the compiler cannot be run or is not a
/// C++20 compiler, before any engine source is tried.
fn check_cxx20(toolchain: &Toolchain, obj_dir: &Path) {
    let source = obj_dir.join("cxx20_probe.cpp");
    fs::write(&source, toolchain::CXX20_PROBE)
        .unwrap_or_else(|e| fail(&format!("cannot write {}: {e}", source.display())));
    let probe = toolchain.compile(&source, &source.with_extension(toolchain.object_extension()));
    let output =
        probe.command().output().unwrap_or_else(|e| fail(&cannot_run(&toolchain.compiler, "C++ compiler", "CXX", &e)));
    if !output.status.success() {
        let report = format!("{}{}", String::from_utf8_lossy(&output.stdout), String::from_utf8_lossy(&output.stderr));
        fail(&toolchain::cxx20_missing(&toolchain.compiler, &report));
    }
}

fn cannot_run(line: &CommandLine, what: &str, variable: &str, error: &std::io::Error) -> String {
    format!("cannot run the {what} `{}` (set {variable} to choose another): {error}", line.display())
}

fn failed(line: &CommandLine, what: &str, output: &Output) -> String {
    format!(
        "{what} failed ({}): {}\n{}{}",
        output.status,
        line.display(),
        String::from_utf8_lossy(&output.stdout),
        String::from_utf8_lossy(&output.stderr)
    )
}

fn collect_files(root: &Path, out: &mut Vec<PathBuf>) {
    // A work list rather than recursion; the order is fixed by the caller's sort.
    let mut pending = vec![root.to_path_buf()];
    while let Some(dir) = pending.pop() {
        let entries = fs::read_dir(&dir).unwrap_or_else(|e| fail(&format!("cannot read {}: {e}", dir.display())));
        for entry in entries {
            let path = entry.unwrap_or_else(|e| fail(&format!("cannot read {}: {e}", dir.display()))).path();
            if path.is_dir() {
                pending.push(path);
            } else {
                out.push(path);
            }
        }
    }
}

/// Splits the sources into `count` unity units of about equal size.
fn plan_units(sources: &[PathBuf], count: usize) -> Vec<Vec<PathBuf>> {
    let count = count.clamp(1, sources.len());
    let mut units: Vec<(u64, Vec<PathBuf>)> = vec![(0, Vec::new()); count];
    let mut by_size: Vec<(u64, &PathBuf)> =
        sources.iter().map(|s| (fs::metadata(s).map_or(0, |m| m.len()), s)).collect();
    by_size.sort_by(|a, b| b.0.cmp(&a.0).then_with(|| a.1.cmp(b.1)));
    for (size, source) in by_size {
        let smallest = units.iter_mut().min_by_key(|unit| unit.0).expect("at least one unit");
        smallest.0 += size;
        smallest.1.push(source.clone());
    }
    units
        .into_iter()
        .map(|(_, mut members)| {
            members.sort();
            members
        })
        .collect()
}

/// Compiles each unit to one object. A unity unit that fails is split in
/// two and tried again, so a clash of two files costs a round or two, not
/// the whole unity build; a single file that fails fails the build.
fn compile_units(runner: &Runner, units: Vec<Vec<PathBuf>>, src_dir: &Path, obj_dir: &Path) -> Vec<PathBuf> {
    let mut objects = Vec::new();
    let mut errors = Vec::new();
    let mut pending = units;
    let mut round = 0;
    while !pending.is_empty() {
        let tasks: Vec<Task> = pending
            .iter()
            .enumerate()
            .map(|(index, members)| unit_task(runner.toolchain, members, round, index, src_dir, obj_dir))
            .collect();
        let results = runner.run_all(&tasks);
        let mut next = Vec::new();
        for ((task, result), members) in tasks.into_iter().zip(results).zip(pending) {
            match result {
                Ok(()) => objects.push(task.object),
                Err(report) if members.len() == 1 => errors.push(report),
                Err(report) => {
                    let names: Vec<String> = members.iter().map(|m| relative(m, src_dir)).collect();
                    let first = report.lines().find(|l| l.contains("error")).unwrap_or("").trim();
                    println!(
                        "cargo:warning=engine files {} do not compile as one unit ({first}); splitting them",
                        names.join(", ")
                    );
                    // Alternate files: neighbours in name order (expand_a,
                    // expand_b) are the likeliest to share a helper's name.
                    let (even, odd): (Vec<_>, Vec<_>) =
                        members.into_iter().enumerate().partition(|(position, _)| position % 2 == 0);
                    next.push(even.into_iter().map(|(_, m)| m).collect());
                    next.push(odd.into_iter().map(|(_, m)| m).collect());
                }
            }
        }
        pending = next;
        round += 1;
    }
    if !errors.is_empty() {
        fail(&format!("compiling the C++ engine failed\n\n{}", errors.join("\n")));
    }
    objects
}

/// A single file compiles as itself; several go through a generated file
/// that includes them.
fn unit_task(
    toolchain: &Toolchain,
    members: &[PathBuf],
    round: usize,
    index: usize,
    src_dir: &Path,
    obj_dir: &Path,
) -> Task {
    let extension = toolchain.object_extension();
    let (source, object) = if let [source] = members {
        let name = relative(source, src_dir).replace(['/', '\\'], "__");
        (source.clone(), obj_dir.join(format!("{name}.{extension}")))
    } else {
        let mut text = String::from("// Generated by build.rs: one unity translation unit of the engine.\n");
        for member in members {
            let _ = writeln!(text, "#include \"{}\"", member.display().to_string().replace('\\', "/"));
        }
        let source = obj_dir.join(format!("unity_{round}_{index}.cpp"));
        fs::write(&source, text).unwrap_or_else(|e| fail(&format!("cannot write {}: {e}", source.display())));
        let object = source.with_extension(extension);
        (source, object)
    };
    Task { line: toolchain.compile(&source, &object), source, object }
}

fn relative(path: &Path, base: &Path) -> String {
    path.strip_prefix(base).unwrap_or(path).display().to_string()
}

struct Runner<'a> {
    toolchain: &'a Toolchain,
    jobs: usize,
    jobserver: Option<Arc<Client>>,
}

struct Task {
    line: CommandLine,
    source: PathBuf,
    object: PathBuf,
}

impl Runner<'_> {
    /// Runs one compiler per task, within the job limit. Each result is the
    /// compiler's report on failure.
    fn run_all(&self, tasks: &[Task]) -> Vec<Result<(), String>> {
        let commands = tasks.iter().map(|task| task.line.command()).collect();
        let outputs = jobserver::run_commands(commands, self.jobs, self.jobserver.clone());
        tasks
            .iter()
            .zip(outputs)
            .map(|(task, output)| {
                let output =
                    output.unwrap_or_else(|e| fail(&cannot_run(&self.toolchain.compiler, "C++ compiler", "CXX", &e)));
                if output.status.success() {
                    Ok(())
                } else {
                    Err(failed(&task.line, &format!("compiling {}", task.source.display()), &output))
                }
            })
            .collect()
    }
}

fn fail(message: &str) -> ! {
    eprintln!("\nerror: {message}\n");
    std::process::exit(1);
}
