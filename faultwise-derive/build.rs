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
//!
//! Cargo compiles this script before anything else can start, so it is kept
//! plain: loops rather than iterator chains and channels, no thread per
//! compiler (each one's output goes to a file), so that it compiles fast.

#[path = "build/jobserver.rs"]
mod jobserver;
#[path = "build/provide_probe.rs"]
mod provide_probe;
#[path = "build/toolchain.rs"]
mod toolchain;

use std::env;
use std::fs::{self, File};
use std::path::{Path, PathBuf};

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
    // The probe's rustc runs while the engine's compilers do.
    let provide = provide_probe::start();
    println!("cargo:rerun-if-changed=build");

    let manifest_dir = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    let src_dir = manifest_dir.join("engine").join("src");

    // Every file under src/ (sources, headers, any tables they include).
    let files = collect_files(&src_dir);
    println!("cargo:rerun-if-changed={}", src_dir.display());
    let mut sources = Vec::new();
    for file in files {
        println!("cargo:rerun-if-changed={}", file.display());
        let skipped = NOT_IN_PROC_MACRO.iter().any(|skip| file.ends_with(skip));
        if file.extension().is_some_and(|e| e == "cpp") && !skipped {
            sources.push(file);
        }
    }
    if sources.is_empty() {
        fail(&format!("no C++ sources found under {}", src_dir.display()));
    }

    let features = env::var("CARGO_CFG_TARGET_FEATURE").unwrap_or_default();
    let target = Target {
        triple: env::var("TARGET").unwrap_or_default(),
        host: env::var("HOST").unwrap_or_default(),
        opt_level: env::var("OPT_LEVEL").unwrap_or_default(),
        crt_static: features.split(',').any(|f| f == "crt-static"),
    };
    for setting in toolchain::SETTINGS {
        for name in &toolchain::var_names(setting, &target) {
            println!("cargo:rerun-if-env-changed={name}");
        }
    }
    let toolchain = Toolchain::new(&target, &|name| env::var(name).ok(), &src_dir);

    let obj_dir = out_dir.join("engine-obj");
    let _ = fs::remove_dir_all(&obj_dir);
    fs::create_dir_all(&obj_dir).unwrap_or_else(|e| fail(&format!("cannot create {}: {e}", obj_dir.display())));

    let jobs = match env::var("NUM_JOBS").ok().and_then(|j| j.parse::<usize>().ok()) {
        Some(jobs) => jobs.max(1),
        None => std::thread::available_parallelism().map_or(1, |n| n.get()),
    };
    println!("cargo:rerun-if-env-changed=FAULTWISE_UNITY");
    // FAULTWISE_UNITY=0: one unit per file; =N: N unity units.
    let plan = match env::var("FAULTWISE_UNITY").ok().and_then(|v| v.trim().parse::<usize>().ok()) {
        Some(0) => {
            let mut units = Vec::new();
            for source in &sources {
                units.push(vec![source.clone()]);
            }
            units
        }
        Some(count) => plan_units(&sources, count),
        None => plan_units(&sources, jobs.min(MAX_UNITY_UNITS)),
    };
    let build =
        Build { toolchain: &toolchain, src_dir: &src_dir, obj_dir: &obj_dir, jobs, jobserver: Client::from_env() };
    let objects = build.compile_units(plan);

    let lib_path = out_dir.join(toolchain.library_file(LIB_NAME));
    let _ = fs::remove_file(&lib_path);
    let archive = toolchain.archive(&lib_path, &objects);
    let output = archive.command().output().unwrap_or_else(|e| fail(&cannot_run(&archive, "archiver", "AR", &e)));
    if !output.status.success() {
        let report = format!("{}{}", String::from_utf8_lossy(&output.stdout), String::from_utf8_lossy(&output.stderr));
        fail(&format!("archiving the engine failed ({}): {}\n{report}", output.status, archive.display()));
    }

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static={LIB_NAME}");
    if let Some(stdlib) = &toolchain.cxx_stdlib {
        println!("cargo:rustc-link-lib=dylib={stdlib}");
    }
    provide_probe::finish(provide);
}

fn cannot_run(line: &CommandLine, what: &str, variable: &str, error: &std::io::Error) -> String {
    format!("cannot run the {what} `{}` (set {variable} to choose another): {error}", line.display())
}

/// The files under `root`, in name order.
fn collect_files(root: &Path) -> Vec<PathBuf> {
    let mut files = Vec::new();
    // A work list rather than recursion.
    let mut pending = vec![root.to_path_buf()];
    while let Some(dir) = pending.pop() {
        let entries = fs::read_dir(&dir).unwrap_or_else(|e| fail(&format!("cannot read {}: {e}", dir.display())));
        for entry in entries {
            let path = entry.unwrap_or_else(|e| fail(&format!("cannot read {}: {e}", dir.display()))).path();
            if path.is_dir() {
                pending.push(path);
            } else {
                // A few dozen files: keeping them in order as found is cheaper
                // to build than a sort.
                let at = files.binary_search(&path).unwrap_or_else(|at| at);
                files.insert(at, path);
            }
        }
    }
    files
}

/// Splits the sources (in name order) into `count` unity units of about
/// equal size: largest first, each into the unit smallest so far (ties go
/// to the first). Each unit keeps name order.
fn plan_units(sources: &[PathBuf], count: usize) -> Vec<Vec<PathBuf>> {
    let count = count.clamp(1, sources.len());
    let mut sizes = Vec::with_capacity(sources.len());
    for source in sources {
        sizes.push(fs::metadata(source).map_or(0, |m| m.len()));
    }
    let mut totals = vec![0; count];
    let mut unit_of = vec![usize::MAX; sources.len()];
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
    src_dir: &'a Path,
    obj_dir: &'a Path,
    jobs: usize,
    jobserver: Option<Client>,
}

/// One unit's compile: the files it covers, its command line and the file
/// that gets its output.
struct Unit {
    members: Vec<PathBuf>,
    line: CommandLine,
    log: PathBuf,
}

impl Build<'_> {
    /// Compiles each unit to one object. A unity unit that fails is split in
    /// two and tried again, so a clash of two files costs a round or two, not
    /// the whole unity build; a single file that fails fails the build.
    fn compile_units(&self, plan: Vec<Vec<PathBuf>>) -> Vec<PathBuf> {
        let mut objects = Vec::new();
        let mut errors = String::new();
        let mut pending = plan;
        let mut round = 0;
        while !pending.is_empty() {
            let mut units = Vec::new();
            let mut commands = Vec::new();
            for members in pending {
                let unit = self.unit(members, round, units.len());
                let log = File::create(&unit.log);
                let log = log.and_then(|log| Ok((log.try_clone()?, log)));
                let (out, err) = log.unwrap_or_else(|e| fail(&format!("cannot create {}: {e}", unit.log.display())));
                let mut command = unit.line.command();
                command.stdout(out).stderr(err);
                commands.push(command);
                units.push(unit);
            }
            let mut statuses = jobserver::run_commands(&mut commands, self.jobs, self.jobserver.as_ref()).into_iter();
            let mut next = Vec::new();
            for unit in units {
                let status = statuses.next().expect("a status for every unit");
                let status =
                    status.unwrap_or_else(|e| fail(&cannot_run(&self.toolchain.compiler, "C++ compiler", "CXX", &e)));
                if status.success() {
                    objects.push(unit.log.with_extension(self.toolchain.object_extension()));
                    continue;
                }
                let report = fs::read(&unit.log).unwrap_or_default();
                let report = String::from_utf8_lossy(&report);
                // Before a failure is taken for the engine's: a compiler
                // without C++20 fails every unit, and gets one plain message.
                if round == 0 && next.is_empty() && errors.is_empty() {
                    self.check_cxx20();
                }
                let members = unit.members;
                if members.len() == 1 {
                    let what = format!("compiling {} failed ({status})", members[0].display());
                    errors.push_str(&format!("{what}: {}\n{report}\n", unit.line.display()));
                    continue;
                }
                let mut names = String::new();
                for member in &members {
                    if !names.is_empty() {
                        names.push_str(", ");
                    }
                    names.push_str(&relative(member, self.src_dir));
                }
                let first = report.lines().find(|l| l.contains("error")).unwrap_or("").trim();
                println!("cargo:warning=engine files {names} do not compile as one unit ({first}); splitting them");
                // Alternate files: neighbours in name order (expand_a,
                // expand_b) are the likeliest to share a helper's name.
                let (mut even, mut odd) = (Vec::new(), Vec::new());
                for member in members {
                    if even.len() == odd.len() {
                        even.push(member);
                    } else {
                        odd.push(member);
                    }
                }
                next.push(even);
                next.push(odd);
            }
            pending = next;
            round += 1;
        }
        if !errors.is_empty() {
            fail(&format!("compiling the C++ engine failed\n\n{errors}"));
        }
        objects
    }

    /// A single file compiles as itself; several go through a generated file
    /// that includes them. The object and the output are beside it.
    fn unit(&self, members: Vec<PathBuf>, round: usize, index: usize) -> Unit {
        let stem = self.obj_dir.join(format!("unit_{round}_{index}"));
        let source = if let [source] = &members[..] {
            source.clone()
        } else {
            let mut text = String::from("// Generated by build.rs: one unity translation unit of the engine.\n");
            for member in &members {
                text.push_str("#include \"");
                text.push_str(&member.display().to_string().replace('\\', "/"));
                text.push_str("\"\n");
            }
            let source = stem.with_extension("cpp");
            fs::write(&source, text).unwrap_or_else(|e| fail(&format!("cannot write {}: {e}", source.display())));
            source
        };
        let line = self.toolchain.compile(&source, &stem.with_extension(self.toolchain.object_extension()));
        Unit { members, line, log: stem.with_extension("log") }
    }

    /// Stops with one plain message when the compiler is not a C++20
    /// compiler, rather than a page of errors from the engine's sources.
    fn check_cxx20(&self) {
        let source = self.obj_dir.join("cxx20_probe.cpp");
        fs::write(&source, toolchain::CXX20_PROBE)
            .unwrap_or_else(|e| fail(&format!("cannot write {}: {e}", source.display())));
        let probe = self.toolchain.compile(&source, &source.with_extension(self.toolchain.object_extension()));
        let output = probe
            .command()
            .output()
            .unwrap_or_else(|e| fail(&cannot_run(&self.toolchain.compiler, "C++ compiler", "CXX", &e)));
        if !output.status.success() {
            let report =
                format!("{}{}", String::from_utf8_lossy(&output.stdout), String::from_utf8_lossy(&output.stderr));
            fail(&toolchain::cxx20_missing(&self.toolchain.compiler, &report));
        }
    }
}

fn relative(path: &Path, base: &Path) -> String {
    path.strip_prefix(base).unwrap_or(path).display().to_string()
}

fn fail(message: &str) -> ! {
    eprintln!("\nerror: {message}\n");
    std::process::exit(1);
}
