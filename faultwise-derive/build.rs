//! Compiles the C++ engine (every `.cpp` under `engine/src/`) into a static
//! library and links it into the proc-macro.
//!
//! No build-helper crate: this is the whole driver. It honours the usual
//! variables (`CXX`, `CXXFLAGS`, `AR`, each also as `*_<target>`), runs up to
//! `NUM_JOBS` compilers at once, and links the C++ runtime (`stdc++`, or
//! `FAULTWISE_CXX_STDLIB`; empty for none).
//!
//! Most of a translation unit's compile time is the standard headers, paid
//! once per unit, so the sources are compiled as a few unity units (each a
//! generated file including several `.cpp`). A unit that does not compile as
//! a whole (two files defining the same internal name) is split and tried
//! again, with a warning. `FAULTWISE_UNITY=N` asks for N units,
//! `0` for one per file.

use std::env;
use std::ffi::OsString;
use std::fmt::Write as _;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{Child, Command, Stdio};

const LIB_NAME: &str = "faultwise_engine";

/// Engine sources the proc-macro never calls: the Rust lexer serves the
/// `faultwise-expand` tool, the tests and the fuzzer, which read source
/// text; the compiler hands the derive tokens already lexed.
const NOT_IN_PROC_MACRO: &[&str] = &["tokens/lexer.cpp"];

/// More units cost more CPU (the headers again) for less wall time. The
/// whole build on 15 cores, median of 3: 4 units 4.3 s, 6: 3.5 s, 8: 3.5 s,
/// 11: 3.15 s, 15: 3.4 s (one per file was about 6 s); with fewer cores, one
/// unit per job is best.
const MAX_UNITY_UNITS: usize = 11;

fn main() {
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

    let compiler = Compiler { cxx: tool("CXX", "c++"), flags: compile_flags(&src_dir) };
    let obj_dir = out_dir.join("engine-obj");
    let _ = fs::remove_dir_all(&obj_dir);
    fs::create_dir_all(&obj_dir).unwrap_or_else(|e| fail(&format!("cannot create {}: {e}", obj_dir.display())));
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
    let objects = compile_units(&compiler, plan, &src_dir, &obj_dir, jobs);

    let lib_path = out_dir.join(format!("lib{LIB_NAME}.a"));
    let _ = fs::remove_file(&lib_path);
    let mut archive = Command::new(tool("AR", "ar"));
    archive.arg("crs").arg(&lib_path).args(&objects);
    run_checked(&mut archive, "archiving the engine");

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static={LIB_NAME}");
    println!("cargo:rerun-if-env-changed=FAULTWISE_CXX_STDLIB");
    let stdlib = env::var("FAULTWISE_CXX_STDLIB").unwrap_or_else(|_| default_cxx_stdlib().to_string());
    if !stdlib.is_empty() {
        println!("cargo:rustc-link-lib=dylib={stdlib}");
    }
}

fn compile_flags(src_dir: &Path) -> Vec<OsString> {
    let mut flags: Vec<OsString> =
        ["-std=c++20", "-fPIC", "-fvisibility=hidden", opt_flag(), "-DNDEBUG"].iter().map(OsString::from).collect();
    flags.push("-I".into());
    flags.push(src_dir.as_os_str().to_owned());
    // User flags come last so that they win (CXXFLAGS=-O2, or -g).
    if let Some(user) = target_var("CXXFLAGS") {
        flags.extend(user.split_whitespace().map(OsString::from));
    }
    flags
}

/// The engine runs once per derive, so both its compile time and its speed
/// are felt. `-Og` costs g++ no more than `-O0` and runs the expansion
/// several times faster (`-O0` leaves every container accessor a call);
/// clang reads it as `-O1`. Proc-macros get opt-level 0 in both cargo
/// profiles unless a `build-override` asks for more.
fn opt_flag() -> &'static str {
    match env::var("OPT_LEVEL").as_deref() {
        Ok("1") => "-O1",
        Ok("2" | "3") => "-O2",
        Ok("s" | "z") => "-Os",
        _ => "-Og",
    }
}

fn default_cxx_stdlib() -> &'static str {
    let target = env::var("TARGET").unwrap_or_default();
    if target.contains("apple") || target.contains("freebsd") || target.contains("openbsd") {
        "c++"
    } else {
        "stdc++"
    }
}

/// Reads `NAME_<target>` (dashes as underscores) or else `NAME`, and asks cargo
/// to rerun when either changes.
fn target_var(name: &str) -> Option<String> {
    let target = env::var("TARGET").unwrap_or_default().replace('-', "_");
    let specific = format!("{name}_{target}");
    println!("cargo:rerun-if-env-changed={specific}");
    println!("cargo:rerun-if-env-changed={name}");
    env::var(&specific).ok().or_else(|| env::var(name).ok())
}

fn tool(name: &str, default: &str) -> String {
    target_var(name).filter(|v| !v.trim().is_empty()).unwrap_or_else(|| default.to_string())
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
fn compile_units(
    compiler: &Compiler,
    units: Vec<Vec<PathBuf>>,
    src_dir: &Path,
    obj_dir: &Path,
    jobs: usize,
) -> Vec<PathBuf> {
    let mut objects = Vec::new();
    let mut errors = Vec::new();
    let mut pending = units;
    let mut round = 0;
    while !pending.is_empty() {
        let tasks: Vec<Task> =
            pending.iter().enumerate().map(|(index, members)| unit_task(members, round, index, src_dir, obj_dir)).collect();
        let results = compiler.run_all(&tasks, jobs);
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
fn unit_task(members: &[PathBuf], round: usize, index: usize, src_dir: &Path, obj_dir: &Path) -> Task {
    if let [source] = members {
        let name = relative(source, src_dir).replace(['/', '\\'], "__");
        return Task { source: source.clone(), object: obj_dir.join(format!("{name}.o")) };
    }
    let mut text = String::from("// Generated by build.rs: one unity translation unit of the engine.\n");
    for member in members {
        let _ = writeln!(text, "#include \"{}\"", member.display().to_string().replace('\\', "/"));
    }
    let source = obj_dir.join(format!("unity_{round}_{index}.cpp"));
    fs::write(&source, text).unwrap_or_else(|e| fail(&format!("cannot write {}: {e}", source.display())));
    Task { object: source.with_extension("o"), source }
}

fn relative(path: &Path, base: &Path) -> String {
    path.strip_prefix(base).unwrap_or(path).display().to_string()
}

struct Compiler {
    cxx: String,
    flags: Vec<OsString>,
}

struct Task {
    source: PathBuf,
    object: PathBuf,
}

impl Compiler {
    /// Runs one compiler per task, at most `jobs` at a time. Each result is
    /// the compiler's report on failure.
    fn run_all(&self, tasks: &[Task], jobs: usize) -> Vec<Result<(), String>> {
        let mut results: Vec<Result<(), String>> = Vec::with_capacity(tasks.len());
        let mut running: Vec<Child> = Vec::new();
        let mut next = 0;
        while results.len() < tasks.len() {
            while next < tasks.len() && running.len() < jobs {
                let child = Command::new(&self.cxx)
                    .args(&self.flags)
                    .arg("-c")
                    .arg(&tasks[next].source)
                    .arg("-o")
                    .arg(&tasks[next].object)
                    .stdout(Stdio::piped())
                    .stderr(Stdio::piped())
                    .spawn()
                    .unwrap_or_else(|e| {
                        fail(&format!("cannot run the C++ compiler `{}` (set CXX to choose another): {e}", self.cxx))
                    });
                running.push(child);
                next += 1;
            }
            // Results come back in task order; the others run on meanwhile.
            let task = &tasks[results.len()];
            let output = running
                .remove(0)
                .wait_with_output()
                .unwrap_or_else(|e| fail(&format!("waiting for `{}`: {e}", self.cxx)));
            results.push(if output.status.success() {
                Ok(())
            } else {
                Err(format!(
                    "`{}` failed on {} ({}):\n{}{}",
                    self.cxx,
                    task.source.display(),
                    output.status,
                    String::from_utf8_lossy(&output.stdout),
                    String::from_utf8_lossy(&output.stderr)
                ))
            });
        }
        results
    }
}

fn run_checked(cmd: &mut Command, what: &str) {
    let output = cmd
        .output()
        .unwrap_or_else(|e| fail(&format!("{what}: cannot run {:?}: {e}", cmd.get_program())));
    if !output.status.success() {
        fail(&format!(
            "{what} failed ({}):\n{}{}",
            output.status,
            String::from_utf8_lossy(&output.stdout),
            String::from_utf8_lossy(&output.stderr)
        ));
    }
}

fn fail(message: &str) -> ! {
    eprintln!("\nerror: {message}\n");
    std::process::exit(1);
}
