//! Compile-fail and compile-pass cases through the real compiler.
//! `FAULTWISE_BLESS=1 cargo test -p faultwise-tests --test ui` accepts new output.

use std::path::Path;

use faultwise_tests::ui::{artifacts, artifacts_without_std, compile, compile_with, crate_dir, run, Mode};

fn scratch() -> &'static Path {
    Path::new(env!("CARGO_TARGET_TMPDIR"))
}

#[test]
fn compile_fail() {
    run(&crate_dir().join("ui"), scratch(), Mode::Fail);
}

#[test]
fn compile_pass() {
    run(&crate_dir().join("ui").join("pass"), scratch(), Mode::Pass);
}

/// Nesting far deeper than any real item reaches the engine and comes back
/// as diagnostics, not as a crash of the derive. (The compiler's own lexer
/// overflows somewhere past 20,000 levels, so the case stays below that.)
#[test]
fn deep_nesting_is_reported_not_crashed() {
    let depth = 10_000;
    let case = scratch().join("deep_nesting.rs");
    let source = format!(
        "use faultwise::Error;\n#[derive(Error, Debug)]\n#[error(\"deep\", {}{})]\npub struct Deep {{ value: u8 }}\n",
        "(".repeat(depth),
        ")".repeat(depth)
    );
    std::fs::create_dir_all(scratch()).unwrap();
    std::fs::write(&case, source).unwrap();
    let output = compile(artifacts(), &case, &scratch().join("deep"));
    assert!(!output.contains("panicked") && !output.contains("unparsed:"), "{output}");
}

/// A field type too deep for the derive's stack budget, which the compiler
/// reads only with a larger stack than its own default (at that default its
/// parser gives up before the derive would): one error, located in the
/// type, and the type's uses, which need its impls, report nothing more.
#[test]
fn too_deep_a_field_type_is_one_error() {
    let depth = 8_000;
    let case = scratch().join("deep_field_type.rs");
    let source = format!(
        "#![recursion_limit = \"100000\"]\nuse faultwise::Error;\n#[derive(Error, Debug)]\n#[error(\"deep\")]\npub struct Deep {{ value: {}u8{} }}\n\
         pub fn message(e: &Deep) -> String {{ e.to_string() }}\n\
         pub fn as_error(e: &Deep) -> &dyn std::error::Error {{ e }}\n",
        "Vec<".repeat(depth),
        ">".repeat(depth)
    );
    std::fs::create_dir_all(scratch()).unwrap();
    std::fs::write(&case, source).unwrap();
    let output =
        compile_with(artifacts(), &case, &scratch().join("deep_field_type"), &[("RUST_MIN_STACK", "268435456")]);
    let shown: String = output.chars().take(400).collect();
    assert!(output == "error: nesting too deep\n  --> covers: Vec\n", "{shown}");
}

/// Without the runtime's `std` feature a `#[from]` conversion has no
/// backtrace to capture: one error, at the field's type, that says so, with
/// `provide` and without (the field itself is read as any field, and
/// offers nothing).
#[test]
fn backtrace_without_std_is_one_error_at_the_field() {
    let case = crate_dir().join("ui").join("no_std").join("backtrace_from.rs");
    let output = compile(artifacts_without_std(), &case, &scratch().join("no_std"));
    assert_eq!(output, "error: backtraces need the `std` feature of `faultwise`\n  --> covers: Backtrace\n");
}
