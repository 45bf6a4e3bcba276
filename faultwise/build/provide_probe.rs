// Probes whether this compiler accepts `error_generic_member_access` (a
// nightly compiler, or a stable one run with RUSTC_BOOTSTRAP=1) and then sets
// `cfg(faultwise_provide)`, which turns on the `provide` support. Included by
// the build scripts of the runtime crate, of the derive (through a link to
// this file, which packaging turns into a copy) and of the tests crate, so
// all three always agree on the cfg.

use std::env;
use std::fs;
use std::path::PathBuf;
use std::process::{Child, Command, Stdio};

const PROBE: &str = r#"
#![feature(error_generic_member_access)]
pub fn forward<'a>(error: &'a dyn core::error::Error, request: &mut core::error::Request<'a>) {
    error.provide(request);
}
pub fn backtrace_of(error: &dyn core::error::Error) -> Option<&i32> {
    core::error::request_ref::<i32>(error)
}
"#;

// The derive's build script calls `start` and `finish` itself.
#[allow(dead_code)]
pub(crate) fn emit_provide_cfg() {
    finish(start());
}

/// Starts the probe's rustc; [`finish`] waits for it and prints the cfg.
/// The derive's build script compiles the engine in between.
pub(crate) fn start() -> Option<Child> {
    let out_dir = PathBuf::from(env::var_os("OUT_DIR")?);
    let probe = out_dir.join("provide_probe.rs");
    fs::write(&probe, PROBE).ok()?;
    let rustc = env::var_os("RUSTC").unwrap_or_else(|| "rustc".into());
    let mut cmd = Command::new(rustc);
    cmd.arg("--edition=2021")
        .arg("--crate-type=lib")
        .arg("--emit=metadata")
        .arg("--crate-name=faultwise_provide_probe")
        .arg("--out-dir")
        .arg(&out_dir)
        .arg(&probe)
        .stdin(Stdio::null())
        .stdout(Stdio::null())
        .stderr(Stdio::null());
    if let Ok(target) = env::var("TARGET") {
        cmd.arg("--target").arg(target);
    }
    // The flags the real build gets (for example -Zallow-features) decide too.
    if let Ok(flags) = env::var("CARGO_ENCODED_RUSTFLAGS") {
        for flag in flags.split('\x1f') {
            if !flag.is_empty() {
                cmd.arg(flag);
            }
        }
    }
    cmd.spawn().ok()
}

pub(crate) fn finish(probe: Option<Child>) {
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-env-changed=RUSTC_BOOTSTRAP");
    println!("cargo:rustc-check-cfg=cfg(faultwise_provide)");
    if probe.and_then(|mut child| child.wait().ok()).is_some_and(|status| status.success()) {
        println!("cargo:rustc-cfg=faultwise_provide");
    }
}
