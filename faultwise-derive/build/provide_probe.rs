// Probes whether this compiler accepts `error_generic_member_access` (a
// nightly compiler, or a stable one run with RUSTC_BOOTSTRAP=1) and
// `allow_internal_unstable`, with which the derive lets its `provide`
// methods (and the runtime's `FaultwiseProvide`, which it writes too) use
// the first in crates that have not enabled it, and then sets
// `cfg(faultwise_provide)`, which turns on the `provide` support. Flags
// that allow only some features (-Zallow-features) leave the cfg off, so
// the derive still builds. The probe uses what generated `provide` methods
// use, so a nightly that changes it turns `provide` off. Included by the
// derive's build script and by the tests crate's, so that the tests of
// `provide` run exactly when the derive supports it.

use std::env;
use std::fs;
use std::path::PathBuf;
use std::process::{Child, Command, Stdio};

const PROBE: &str = r#"
#![feature(error_generic_member_access, allow_internal_unstable)]
#![allow(internal_features)]
#[allow_internal_unstable(error_generic_member_access)]
macro_rules! forward {
    ($error:expr, $request:expr) => { $error.provide($request) };
}
pub fn forward<'a>(error: &'a dyn core::error::Error, request: &mut core::error::Request<'a>) {
    forward!(error, request);
}
pub fn backtrace_of(error: &dyn core::error::Error) -> Option<&i32> {
    core::error::request_ref::<i32>(error)
}
pub fn offer<'a>(value: &'a i32, request: &mut core::error::Request<'a>) {
    request.provide_ref::<i32>(value);
}
"#;

// The derive's build script calls `start` and `finish` itself.
#[allow(dead_code)]
pub(crate) fn emit_provide_cfg() {
    finish(start());
}

/// Starts the probe's rustc; [`finish`] waits for it and prints the cfg.
/// The derive's build script compiles the engine in between. Written
/// plainly (no closures, every argument a `&str` or `&OsStr`) because the
/// derive's build script, which includes it, is compiled before anything
/// else of the derive can start.
pub(crate) fn start() -> Option<Child> {
    let out_dir = PathBuf::from(env::var_os("OUT_DIR")?);
    let probe = out_dir.join("provide_probe.rs");
    if fs::write(&probe, PROBE).is_err() {
        return None;
    }
    let rustc = match env::var_os("RUSTC") {
        Some(rustc) => rustc,
        None => "rustc".into(),
    };
    let mut cmd = Command::new(rustc.as_os_str());
    cmd.arg("--edition=2021")
        .arg("--crate-type=lib")
        .arg("--emit=metadata")
        .arg("--crate-name=faultwise_provide_probe")
        .arg("--out-dir")
        .arg(out_dir.as_os_str())
        .arg(probe.as_os_str())
        .stdin(Stdio::null())
        .stdout(Stdio::null())
        .stderr(Stdio::null());
    if let Ok(target) = env::var("TARGET") {
        cmd.arg("--target").arg(target.as_str());
    }
    // The flags the real build gets (for example -Zallow-features) decide too.
    // Separated by 0x1f; a loop rather than `split`, whose generic searcher
    // would cost the derive's script compile time.
    if let Ok(flags) = env::var("CARGO_ENCODED_RUSTFLAGS") {
        let bytes = flags.as_bytes();
        let mut start = 0;
        for at in 0..bytes.len() + 1 {
            if at == bytes.len() || bytes[at] == 0x1f {
                if at > start {
                    cmd.arg(&flags[start..at]);
                }
                start = at + 1;
            }
        }
    }
    cmd.spawn().ok()
}

pub(crate) fn finish(probe: Option<Child>) {
    println!(
        "cargo:rerun-if-changed=build.rs\n\
         cargo:rerun-if-env-changed=RUSTC_BOOTSTRAP\n\
         cargo:rustc-check-cfg=cfg(faultwise_provide)"
    );
    let provide = match probe {
        Some(mut child) => matches!(child.wait(), Ok(status) if status.success()),
        None => false,
    };
    if provide {
        println!("cargo:rustc-cfg=faultwise_provide");
    }
}
