// Probes whether this compiler accepts `error_generic_member_access` (a
// nightly compiler, or a stable one run with RUSTC_BOOTSTRAP=1) and then sets
// `cfg(faultwise_provide)`, which turns on the `provide` support. Included by
// the build scripts of the runtime crate, of the derive (through a link to
// this file, which packaging turns into a copy) and of the tests crate, so
// all three always agree on the cfg.

use std::env;
use std::fs;
use std::path::PathBuf;
use std::process::{Command, Stdio};

const PROBE: &str = r#"
#![feature(error_generic_member_access)]
pub fn forward<'a>(error: &'a dyn core::error::Error, request: &mut core::error::Request<'a>) {
    error.provide(request);
}
pub fn backtrace_of(error: &dyn core::error::Error) -> Option<&i32> {
    core::error::request_ref::<i32>(error)
}
"#;

pub(crate) fn emit_provide_cfg() {
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-env-changed=RUSTC_BOOTSTRAP");
    println!("cargo:rustc-check-cfg=cfg(faultwise_provide)");
    if provide_compiles() {
        println!("cargo:rustc-cfg=faultwise_provide");
    }
}

fn provide_compiles() -> bool {
    let Some(out_dir) = env::var_os("OUT_DIR").map(PathBuf::from) else {
        return false;
    };
    let probe = out_dir.join("provide_probe.rs");
    if fs::write(&probe, PROBE).is_err() {
        return false;
    }
    let rustc = env::var_os("RUSTC").unwrap_or_else(|| "rustc".into());
    let mut cmd = Command::new(rustc);
    cmd.args(["--edition=2021", "--crate-type=lib", "--emit=metadata", "--crate-name=faultwise_provide_probe"])
        .arg("--out-dir")
        .arg(&out_dir)
        .arg(&probe)
        .stdout(Stdio::null())
        .stderr(Stdio::null());
    if let Ok(target) = env::var("TARGET") {
        cmd.arg("--target").arg(target);
    }
    // The flags the real build gets (for example -Zallow-features) decide too.
    if let Ok(flags) = env::var("CARGO_ENCODED_RUSTFLAGS") {
        cmd.args(flags.split('\x1f').filter(|f| !f.is_empty()));
    }
    cmd.status().is_ok_and(|status| status.success())
}
