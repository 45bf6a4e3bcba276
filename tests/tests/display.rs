//! What the derived `Display` writes, for every way of declaring a message.

use std::fmt;
use std::path::{Path, PathBuf};

use faultwise::Error;

#[derive(Error, Debug)]
#[error("cannot open {path}")]
struct Named {
    path: String,
}

#[derive(Error, Debug)]
#[error("code {0}, name {1:?}")]
struct Tuple(u32, &'static str);

#[derive(Error, Debug)]
#[error("plain text")]
struct Plain;

#[derive(Error, Debug)]
#[error("{{literal}} {x} }}")]
struct Escaped {
    x: u8,
}

#[derive(Error, Debug)]
#[error("[{id:>5}] [{id:<5}] [{id:05}] [{ratio:.2}] [{ratio:8.3}] [{id:#x}] [{id:X}] [{id:#b}] [{id:o}] [{big:e}] [{big:E}]")]
struct Formats {
    id: u32,
    ratio: f64,
    big: f64,
}

#[derive(Error, Debug)]
#[error("[{id:>width$}] [{ratio:.prec$}]", width = 6, prec = 1)]
struct ArgumentSpecs {
    id: u32,
    ratio: f64,
}

#[derive(Error, Debug)]
#[error("at {ptr:p}")]
struct Pointer {
    ptr: &'static i32,
}

#[derive(Error, Debug)]
#[error("{} of {} done ({} left)", .done, .total, .total - .done)]
struct Shorthand {
    done: u32,
    total: u32,
}

#[derive(Error, Debug)]
#[error("{}: {}", .1, .0)]
struct TupleShorthand(&'static str, u8);

// `.0` is a reference to the field, as the README says.
#[derive(Error, Debug)]
#[error("code {}", *.0 as u8)]
struct DerefShorthand(u32);

#[derive(Error, Debug)]
#[error("{count} items named {name:?}", count = .names.len(), name = .names[0])]
struct NamedArguments {
    names: Vec<String>,
}

#[derive(Error, Debug)]
#[error("{path} and {dir}, or {path:?}")]
struct Paths {
    path: PathBuf,
    dir: &'static Path,
}

#[derive(Error, Debug)]
#[error("keyword field {type}")]
struct Keyword {
    r#type: &'static str,
}

#[test]
fn field_placeholders() {
    assert_eq!(Named { path: "/etc/app.toml".into() }.to_string(), "cannot open /etc/app.toml");
    assert_eq!(Tuple(7, "x").to_string(), "code 7, name \"x\"");
    assert_eq!(Plain.to_string(), "plain text");
    assert_eq!(Escaped { x: 3 }.to_string(), "{literal} 3 }");
    assert_eq!(Keyword { r#type: "t" }.to_string(), "keyword field t");
}

#[test]
fn format_specs_apply_to_fields() {
    let e = Formats { id: 42, ratio: 1.23456, big: 1500.0 };
    assert_eq!(e.to_string(), "[   42] [42   ] [00042] [1.23] [   1.235] [0x2a] [2A] [0b101010] [52] [1.5e3] [1.5E3]");
    assert_eq!(ArgumentSpecs { id: 42, ratio: 2.26 }.to_string(), "[    42] [2.3]");
}

#[test]
fn pointer_placeholder_prints_the_address() {
    static VALUE: i32 = 5;
    let e = Pointer { ptr: &VALUE };
    assert_eq!(e.to_string(), format!("at {:p}", &VALUE));
}

#[test]
fn explicit_arguments_with_field_shorthand() {
    assert_eq!(Shorthand { done: 3, total: 10 }.to_string(), "3 of 10 done (7 left)");
    assert_eq!(TupleShorthand("key", 9).to_string(), "9: key");
    assert_eq!(DerefShorthand(300).to_string(), "code 44");
    let e = NamedArguments { names: vec!["a".into(), "b".into()] };
    assert_eq!(e.to_string(), "2 items named \"a\"");
}

#[test]
fn paths_display_like_path_display() {
    let e = Paths { path: PathBuf::from("/tmp/x"), dir: Path::new("/var") };
    assert_eq!(e.to_string(), "/tmp/x and /var, or \"/tmp/x\"");
}

fn describe_code(code: &u8, f: &mut fmt::Formatter) -> fmt::Result {
    write!(f, "code #{code}")
}

#[derive(Error, Debug)]
#[error(fmt = describe_code)]
enum FmtPath {
    A(u8),
    B {
        code: u8,
    },
    #[error("own message {0}")]
    C(u8),
    #[error(fmt = Self::pair)]
    D(u8, char),
    #[error(fmt = unit)]
    E,
}

impl FmtPath {
    fn pair(n: &u8, c: &char, f: &mut fmt::Formatter) -> fmt::Result {
        write!(f, "{c}{n}")
    }
}

fn unit(f: &mut fmt::Formatter) -> fmt::Result {
    f.write_str("unit")
}

#[test]
fn fmt_path_on_the_enum_and_on_variants() {
    assert_eq!(FmtPath::A(1).to_string(), "code #1");
    assert_eq!(FmtPath::B { code: 2 }.to_string(), "code #2");
    assert_eq!(FmtPath::C(3).to_string(), "own message 3");
    assert_eq!(FmtPath::D(4, 'x').to_string(), "x4");
    assert_eq!(FmtPath::E.to_string(), "unit");
}

#[derive(Error, Debug)]
#[error("generic failure {0}")]
enum TakenOver {
    A(u8),
    #[error("b has {0:?}")]
    B(&'static str),
    #[error(transparent)]
    C(std::fmt::Error),
    // Without field 0 the placeholder is left to the formatting macro, which
    // finds the explicit argument.
    #[error("struct variant {0}", 5)]
    D {
        x: u8,
    },
}

#[test]
fn enum_display_is_the_default_for_variants() {
    assert_eq!(TakenOver::A(1).to_string(), "generic failure 1");
    assert_eq!(TakenOver::B("q").to_string(), "b has \"q\"");
    assert_eq!(TakenOver::C(std::fmt::Error).to_string(), std::fmt::Error.to_string());
    assert_eq!(TakenOver::D { x: 0 }.to_string(), "struct variant 5");
}

#[derive(Error, Debug)]
#[error("inner said {0}")]
struct Inner(u8);

#[derive(Error, Debug)]
#[error(transparent)]
struct TransparentStruct(Inner);

#[derive(Error, Debug)]
#[error(transparent)]
struct TransparentNamed {
    inner: Inner,
}

#[derive(Error, Debug)]
enum TransparentVariants {
    #[error(transparent)]
    Tuple(Inner),
    #[error(transparent)]
    Named { inner: Inner },
    #[error("own")]
    Own,
}

#[test]
fn transparent_forwards_the_message() {
    assert_eq!(TransparentStruct(Inner(1)).to_string(), "inner said 1");
    assert_eq!(TransparentNamed { inner: Inner(2) }.to_string(), "inner said 2");
    assert_eq!(TransparentVariants::Tuple(Inner(3)).to_string(), "inner said 3");
    assert_eq!(TransparentVariants::Named { inner: Inner(4) }.to_string(), "inner said 4");
    assert_eq!(TransparentVariants::Own.to_string(), "own");
}
