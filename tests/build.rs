// The runtime crate's probe, so that the provide tests run exactly when the
// runtime has provide support.
include!("../faultwise-derive/build/provide_probe.rs");

fn main() {
    emit_provide_cfg();
    // The compile-fail harness compiles its cases with the compiler that
    // built the crates they link against.
    let rustc = env::var("RUSTC").unwrap_or_else(|_| "rustc".to_string());
    println!("cargo:rustc-env=FAULTWISE_UI_RUSTC={rustc}");
}
