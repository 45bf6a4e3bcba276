//! Generic error types: the inferred bounds must be exactly enough, and
//! lifetimes, const parameters and where-clauses must come through.

use std::error::Error as _;
use std::fmt::{self, Debug, Display};
use std::io;
use std::marker::PhantomData;

use faultwise::Error;

/// Debug but not Display.
#[derive(Debug)]
struct OnlyDebug;

/// Neither Debug nor Display.
struct Opaque;

#[derive(Error, Debug)]
#[error("debug {0:?}")]
struct DebugOnly<T>(T);

#[derive(Error, Debug)]
#[error("value {0} ({0:?})")]
struct Both<T>(T);

#[derive(Error, Debug)]
#[error("hex {0:x}")]
struct Hex<T>(T);

// A field that is never formatted needs no bound of its own.
#[derive(Error)]
#[error("tagged")]
struct Tagged<T> {
    _marker: PhantomData<T>,
}

impl<T> Debug for Tagged<T> {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str("Tagged")
    }
}

#[test]
fn only_the_traits_used_are_required() {
    assert_eq!(DebugOnly(OnlyDebug).to_string(), "debug OnlyDebug");
    assert_eq!(Both("x").to_string(), "value x (\"x\")");
    assert_eq!(Hex(255u8).to_string(), "hex ff");
    let tagged = Tagged::<Opaque> { _marker: PhantomData };
    assert_eq!(tagged.to_string(), "tagged");
    // Each is an error, so the Self bounds hold.
    let errors: [&dyn std::error::Error; 2] = [&DebugOnly(OnlyDebug), &tagged];
    assert!(errors.iter().all(|e| e.source().is_none()));
}

#[derive(Error, Debug)]
#[error("wrapped")]
struct Wrapped<E> {
    #[source]
    inner: E,
}

#[derive(Error, Debug)]
#[error("optional")]
struct OptionalSource<E> {
    source: Option<E>,
}

#[derive(Error, Debug)]
#[error(transparent)]
struct Transparent<E>(E);

#[derive(Error, Debug)]
#[error("converted")]
struct Converted<E>(#[from] E);

#[test]
fn generic_sources() {
    let e = Wrapped { inner: io::Error::other("inner") };
    assert_eq!(e.source().unwrap().to_string(), "inner");
    let e = OptionalSource { source: Some(io::Error::other("x")) };
    assert_eq!(e.source().unwrap().to_string(), "x");
    assert!(OptionalSource::<io::Error> { source: None }.source().is_none());
    let e = Transparent(Wrapped { inner: io::Error::other("deep") });
    assert_eq!(e.to_string(), "wrapped");
    assert_eq!(e.source().unwrap().to_string(), "deep");
    let e: Converted<fmt::Error> = fmt::Error.into();
    assert!(e.source().unwrap().is::<fmt::Error>());
}

#[derive(Error, Debug)]
#[error("borrowed {msg}")]
struct Borrowed<'a> {
    msg: &'a str,
}

#[derive(Error, Debug)]
#[error("array of {N}: {data:?}")]
struct Array<const N: usize> {
    data: [u8; N],
}

#[derive(Error, Debug)]
#[error("{label}: {value}")]
struct Everything<'a, T: Display, const N: usize>
where
    T: Copy,
{
    label: &'a str,
    value: T,
}

#[test]
fn lifetimes_and_const_parameters() {
    let text = String::from("local");
    assert_eq!(Borrowed { msg: &text }.to_string(), "borrowed local");
    assert_eq!(Array { data: [1, 2] }.to_string(), "array of 2: [1, 2]");
    let e = Everything::<u8, 3> { label: "n", value: 7 };
    assert_eq!(e.to_string(), "n: 7");
}

#[derive(Error, Debug)]
enum GenericEnum<T, E>
where
    T: Debug,
{
    #[error("value {0:?}")]
    Value(T),
    #[error(transparent)]
    Forward(E),
    #[error("caused")]
    Caused {
        #[source]
        cause: E,
    },
    #[error("converted")]
    Converted(#[from] fmt::Error),
}

#[test]
fn generic_enum() {
    type G = GenericEnum<OnlyDebug, io::Error>;
    assert_eq!(G::Value(OnlyDebug).to_string(), "value OnlyDebug");
    assert_eq!(G::Forward(io::Error::other("fwd")).to_string(), "fwd");
    let e = G::Caused { cause: io::Error::other("c") };
    assert_eq!(e.source().unwrap().to_string(), "c");
    assert!(matches!(G::from(fmt::Error), GenericEnum::Converted(_)));
}

#[derive(Error, Debug)]
enum Never {}

fn assert_error<E: std::error::Error + 'static>() {}

#[test]
fn empty_enums_are_errors() {
    assert_error::<Never>();
    // Display of an uninhabited type is an empty match.
    fn _show(n: &Never) -> String {
        n.to_string()
    }
}
