//! The compile-fail harness: compiles each case with the real compiler
//! against the built `faultwise` crates and compares what it reports.
//!
//! A case `tests/ui/NAME.rs` is expected to fail; `tests/ui/NAME.expected`
//! holds, for each error, one line `error: MESSAGE` and one line
//! `  --> covers: TEXT`, TEXT being the case's source text under the primary
//! span (newlines written `\n`). Warnings are left out unless the case has a
//! line `// ui: warnings`. A case `tests/ui/pass/NAME.rs` must compile
//! without errors or warnings. Cases get `--cfg faultwise_provide` when the
//! compiler has the `provide` API (the probe of the build script).
//!
//! `FAULTWISE_BLESS=1` rewrites the expected files from what the compiler
//! says now; review the diff before committing it.

use std::fmt::Write as _;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::{Mutex, OnceLock};

use crate::json::{self, Value};

/// Where the built runtime crate and its dependencies are.
#[derive(Debug, Clone)]
pub struct Artifacts {
    pub rustc: PathBuf,
    pub rlib: PathBuf,
    pub deps: PathBuf,
}

/// The crates directory: `tests/` of the workspace.
pub fn crate_dir() -> PathBuf {
    PathBuf::from(env!("CARGO_MANIFEST_DIR"))
}

/// Builds `faultwise` (a no-op when the test build already did) and returns
/// the artifacts cargo reports for it. Shared by all tests of the process.
pub fn artifacts() -> &'static Artifacts {
    static ARTIFACTS: OnceLock<Artifacts> = OnceLock::new();
    ARTIFACTS.get_or_init(|| locate_artifacts(&[]).unwrap_or_else(|e| panic!("cannot find the faultwise crates: {e}")))
}

/// `artifacts`, for `faultwise` built without its default `std` feature.
pub fn artifacts_without_std() -> &'static Artifacts {
    static ARTIFACTS: OnceLock<Artifacts> = OnceLock::new();
    ARTIFACTS.get_or_init(|| {
        locate_artifacts(&["--no-default-features"])
            .unwrap_or_else(|e| panic!("cannot find the faultwise crates without std: {e}"))
    })
}

fn locate_artifacts(features: &[&str]) -> Result<Artifacts, String> {
    let cargo = std::env::var_os("CARGO").unwrap_or_else(|| "cargo".into());
    let mut cmd = Command::new(cargo);
    cmd.args(["build", "-p", "faultwise", "--message-format=json"])
        .args(features)
        .current_dir(crate_dir().parent().ok_or("the tests crate has no parent directory")?);
    if let Some(target_dir) = target_dir() {
        cmd.arg("--target-dir").arg(target_dir);
    }
    if !cfg!(debug_assertions) {
        cmd.arg("--release");
    }
    let output = cmd.output().map_err(|e| format!("running cargo: {e}"))?;
    let messages: Vec<Value> = String::from_utf8_lossy(&output.stdout).lines().filter_map(json::parse).collect();
    if !output.status.success() {
        // In JSON mode the compiler's diagnostics come on stdout.
        let rendered: String = messages.iter().filter_map(|m| m.get("message").get("rendered").as_str()).collect();
        return Err(format!("cargo build failed:\n{rendered}{}", String::from_utf8_lossy(&output.stderr)));
    }
    let files: Vec<PathBuf> = messages
        .iter()
        .filter(|m| m.get("reason").as_str() == Some("compiler-artifact"))
        .filter(|m| m.get("target").get("name").as_str() == Some("faultwise"))
        .flat_map(|m| m.get("filenames").as_array().to_vec())
        .filter_map(|f| f.as_str().map(PathBuf::from))
        .collect();
    // Cargo names the uplifted `debug/libfaultwise.rlib` and the hashed
    // `.rmeta` in `deps/`; the hashed rlib beside that `.rmeta` is the one
    // whose dependencies (the derive among them) sit in the same directory.
    let rmeta = files
        .iter()
        .find(|f| f.extension().is_some_and(|e| e == "rmeta"))
        .ok_or_else(|| format!("cargo reported no metadata file for faultwise: {files:?}"))?;
    let deps = rmeta.parent().ok_or("metadata file without a directory")?.to_path_buf();
    let hashed_rlib = rmeta.with_extension("rlib");
    let rlib = if hashed_rlib.is_file() { hashed_rlib } else { rmeta.clone() };
    Ok(Artifacts { rustc: PathBuf::from(env!("FAULTWISE_UI_RUSTC")), rlib, deps })
}

/// The target directory this test binary was built in: the nearest ancestor
/// holding cargo's `CACHEDIR.TAG`. Building there reuses the test build.
fn target_dir() -> Option<PathBuf> {
    let exe = std::env::current_exe().ok()?;
    exe.ancestors().skip(1).find(|dir| dir.join("CACHEDIR.TAG").is_file()).map(Path::to_path_buf)
}

/// The `.rs` files directly in `dir`, sorted.
pub fn cases(dir: &Path) -> Vec<PathBuf> {
    let Ok(entries) = fs::read_dir(dir) else {
        return Vec::new();
    };
    let mut cases: Vec<PathBuf> = entries
        .filter_map(|e| e.ok().map(|e| e.path()))
        .filter(|p| p.is_file() && p.extension().is_some_and(|e| e == "rs"))
        .collect();
    cases.sort();
    cases
}

/// Compiles one case and returns its diagnostics in the expected-file form.
pub fn compile(artifacts: &Artifacts, case: &Path, scratch: &Path) -> String {
    compile_with(artifacts, case, scratch, &[])
}

/// `compile`, the compiler run with the environment variables `envs` added.
pub fn compile_with(artifacts: &Artifacts, case: &Path, scratch: &Path, envs: &[(&str, &str)]) -> String {
    let source = fs::read_to_string(case).unwrap_or_else(|e| panic!("reading {}: {e}", case.display()));
    let stem = case.file_stem().unwrap().to_string_lossy().replace(|c: char| !c.is_ascii_alphanumeric(), "_");
    let out_dir = scratch.join(&stem);
    fs::create_dir_all(&out_dir).unwrap();
    let mut extern_arg = std::ffi::OsString::from("faultwise=");
    extern_arg.push(&artifacts.rlib);
    let mut dependency_arg = std::ffi::OsString::from("dependency=");
    dependency_arg.push(&artifacts.deps);
    let mut cmd = Command::new(&artifacts.rustc);
    cmd.envs(envs.iter().copied());
    if cfg!(faultwise_provide) {
        cmd.args(["--cfg", "faultwise_provide"]);
    }
    let output = cmd
        .args(["--edition", "2021", "--crate-type", "lib", "--error-format=json", "--emit=metadata"])
        .arg("--crate-name")
        .arg(format!("ui_{stem}"))
        .arg("--out-dir")
        .arg(&out_dir)
        .arg("--extern")
        .arg(extern_arg)
        .arg("-L")
        .arg(dependency_arg)
        .arg(case)
        .output()
        .unwrap_or_else(|e| panic!("running {}: {e}", artifacts.rustc.display()));
    let with_warnings = source.lines().any(|line| line.trim() == "// ui: warnings");
    render(&String::from_utf8_lossy(&output.stderr), case, &source, with_warnings)
}

/// Turns rustc's JSON diagnostics into the expected-file lines.
pub fn render(stderr: &str, case: &Path, source: &str, with_warnings: bool) -> String {
    let mut out = String::new();
    for line in stderr.lines().filter(|l| !l.trim().is_empty()) {
        let Some(diagnostic) = json::parse(line) else {
            // Not a diagnostic (a crash, say): show it as it came.
            let _ = writeln!(out, "unparsed: {line}");
            continue;
        };
        let level = diagnostic.get("level").as_str().unwrap_or("");
        let message = diagnostic.get("message").as_str().unwrap_or("");
        let wanted = match level {
            "error" | "error: internal compiler error" => true,
            "warning" => with_warnings,
            _ => false,
        };
        if !wanted || is_summary(message) {
            continue;
        }
        let _ = writeln!(out, "{level}: {}", one_line(message));
        // A panicking derive says why only in a child note.
        if message.contains("panicked") {
            for child in diagnostic.get("children").as_array() {
                let _ = writeln!(out, "  = {}", one_line(child.get("message").as_str().unwrap_or("")));
            }
        }
        let primary = diagnostic.get("spans").as_array().iter().find(|s| s.get("is_primary").as_bool() == Some(true));
        let covers = match primary {
            Some(span) => covered_text(span, case, source),
            None => "(no span)".to_string(),
        };
        let _ = writeln!(out, "  --> covers: {covers}");
    }
    out
}

fn is_summary(message: &str) -> bool {
    message.starts_with("aborting due to")
        || (message.ends_with("emitted") && message.contains("warning"))
        || message.starts_with("For more information about")
}

/// The source under `span`, after following macro expansions back to the
/// case file when the span lies elsewhere.
fn covered_text(span: &Value, case: &Path, source: &str) -> String {
    let mut span = span;
    loop {
        if span.get("file_name").as_str().is_some_and(|f| Path::new(f) == case) {
            let start = span.get("byte_start").as_u64().unwrap_or(0) as usize;
            let end = span.get("byte_end").as_u64().unwrap_or(0) as usize;
            return match source.get(start..end) {
                Some(text) => one_line(text),
                None => format!("(bytes {start}..{end} outside the file)"),
            };
        }
        match span.get("expansion").get("span") {
            Value::Null => return format!("(in {})", span.get("file_name").as_str().unwrap_or("?")),
            outer => span = outer,
        }
    }
}

fn one_line(text: &str) -> String {
    text.replace('\n', "\\n")
}

/// A line diff of `expected` against `actual`: `-` lines are expected only,
/// `+` lines actual only.
pub fn diff(expected: &str, actual: &str) -> String {
    let a: Vec<&str> = expected.lines().collect();
    let b: Vec<&str> = actual.lines().collect();
    // Longest common subsequence table, filled from the end.
    let mut lcs = vec![vec![0usize; b.len() + 1]; a.len() + 1];
    for i in (0..a.len()).rev() {
        for j in (0..b.len()).rev() {
            lcs[i][j] = if a[i] == b[j] { lcs[i + 1][j + 1] + 1 } else { lcs[i + 1][j].max(lcs[i][j + 1]) };
        }
    }
    let (mut i, mut j, mut out) = (0, 0, String::new());
    while i < a.len() || j < b.len() {
        if i < a.len() && j < b.len() && a[i] == b[j] {
            let _ = writeln!(out, "  {}", a[i]);
            i += 1;
            j += 1;
        } else if j < b.len() && (i == a.len() || lcs[i][j + 1] > lcs[i + 1][j]) {
            let _ = writeln!(out, "+ {}", b[j]);
            j += 1;
        } else {
            let _ = writeln!(out, "- {}", a[i]);
            i += 1;
        }
    }
    out
}

/// How one case is judged.
#[derive(Clone, Copy, PartialEq, Eq)]
pub enum Mode {
    /// Must fail, with the diagnostics of its `.expected` file.
    Fail,
    /// Must compile without a diagnostic.
    Pass,
}

/// Runs every case of `dir` in parallel (compiler output goes under
/// `scratch`) and panics with a report of those that failed. With
/// `FAULTWISE_BLESS` set, failing expected files are rewritten.
pub fn run(dir: &Path, scratch: &Path, mode: Mode) {
    let cases = cases(dir);
    assert!(!cases.is_empty(), "no cases in {}", dir.display());
    let artifacts = artifacts();
    let bless = std::env::var_os("FAULTWISE_BLESS").is_some_and(|v| !v.is_empty() && v != "0");
    let scratch = scratch.join(dir.file_name().unwrap());
    let next = AtomicUsize::new(0);
    let failures = Mutex::new(Vec::new());
    let blessed = Mutex::new(Vec::new());
    let threads = std::thread::available_parallelism().map_or(4, |n| n.get()).min(cases.len());
    std::thread::scope(|scope| {
        for _ in 0..threads {
            scope.spawn(|| {
                while let Some(case) = cases.get(next.fetch_add(1, Ordering::Relaxed)) {
                    let actual = compile(artifacts, case, &scratch);
                    let name = case.strip_prefix(crate_dir()).unwrap_or(case).display().to_string();
                    let verdict = match mode {
                        Mode::Pass if actual.is_empty() => Ok(()),
                        Mode::Pass => Err(format!("{name} should compile cleanly, but:\n{actual}")),
                        Mode::Fail => check_expected(case, &name, &actual, bless, &blessed),
                    };
                    if let Err(report) = verdict {
                        failures.lock().unwrap().push(report);
                    }
                }
            });
        }
    });
    for name in blessed.into_inner().unwrap() {
        eprintln!("blessed {name}");
    }
    let mut failures = failures.into_inner().unwrap();
    if mode == Mode::Fail {
        failures.extend(orphans(dir, bless));
    }
    if !failures.is_empty() {
        failures.sort();
        panic!(
            "{} of {} cases in {} failed (FAULTWISE_BLESS=1 accepts the new output):\n\n{}",
            failures.len(),
            cases.len(),
            dir.display(),
            failures.join("\n")
        );
    }
}

fn check_expected(
    case: &Path,
    name: &str,
    actual: &str,
    bless: bool,
    blessed: &Mutex<Vec<String>>,
) -> Result<(), String> {
    if !actual.lines().any(|l| l.starts_with("error")) {
        return Err(format!(
            "{name} compiled without errors; a case that should compile belongs in tests/ui/pass\n{actual}"
        ));
    }
    let expected_path = case.with_extension("expected");
    let expected = fs::read_to_string(&expected_path).ok();
    if expected.as_deref() == Some(actual) {
        return Ok(());
    }
    if bless {
        fs::write(&expected_path, actual).unwrap_or_else(|e| panic!("writing {}: {e}", expected_path.display()));
        blessed.lock().unwrap().push(name.to_string());
        return Ok(());
    }
    Err(match expected {
        None => format!("{name} has no .expected file; the compiler said:\n{actual}"),
        Some(expected) => {
            format!("{name} differs from its .expected file (- expected, + actual):\n{}", diff(&expected, actual))
        }
    })
}

/// Expected files whose case is gone: an error, or removed when blessing.
fn orphans(dir: &Path, bless: bool) -> Vec<String> {
    let Ok(entries) = fs::read_dir(dir) else {
        return Vec::new();
    };
    let mut out = Vec::new();
    for path in entries.filter_map(|e| e.ok().map(|e| e.path())) {
        if path.extension().is_some_and(|e| e == "expected") && !path.with_extension("rs").is_file() {
            if bless {
                let _ = fs::remove_file(&path);
            } else {
                out.push(format!("{} has no case file\n", path.display()));
            }
        }
    }
    out
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn diff_marks_changed_lines() {
        let expected = "error: a\n  --> covers: x\n";
        let actual = "error: b\n  --> covers: x\nerror: c\n";
        assert_eq!(diff(expected, actual), "- error: a\n+ error: b\n    --> covers: x\n+ error: c\n");
        assert_eq!(diff("same\n", "same\n"), "  same\n");
    }

    #[test]
    fn render_reads_primary_spans_and_skips_noise() {
        let case = Path::new("/cases/c.rs");
        let source = "union U {\n    a: u8,\n}\n";
        let span = |start: usize, end: usize, primary: bool| {
            format!(
                r#"{{"file_name":"/cases/c.rs","byte_start":{start},"byte_end":{end},"is_primary":{primary},"expansion":null}}"#
            )
        };
        let stderr = [
            format!(r#"{{"$message_type":"diagnostic","message":"boom","level":"error","spans":[{},{}],"children":[]}}"#, span(0, 5, false), span(0, 22, true)),
            r#"{"$message_type":"diagnostic","message":"unused","level":"warning","spans":[],"children":[]}"#.to_string(),
            r#"{"$message_type":"diagnostic","message":"aborting due to 1 previous error","level":"error","spans":[],"children":[]}"#.to_string(),
        ]
        .join("\n");
        assert_eq!(render(&stderr, case, source, false), "error: boom\n  --> covers: union U {\\n    a: u8,\\n}\n");
        assert_eq!(
            render(&stderr, case, source, true),
            "error: boom\n  --> covers: union U {\\n    a: u8,\\n}\nwarning: unused\n  --> covers: (no span)\n"
        );
    }
}
