//! `Error::provide`: backtraces offered by the error and by its source.
//! Needs `error_generic_member_access` (nightly, or RUSTC_BOOTSTRAP=1); the
//! build script sets `faultwise_provide` exactly when the compiler has it.
#![cfg(faultwise_provide)]
#![cfg_attr(faultwise_provide, feature(error_generic_member_access))]

use std::backtrace::Backtrace;
use std::error::{request_ref, Error as _};
use std::io;

use faultwise::Error;

fn offered(error: &dyn std::error::Error) -> Option<*const Backtrace> {
    request_ref::<Backtrace>(error).map(|b| b as *const Backtrace)
}

#[derive(Error, Debug)]
#[error("by type")]
struct ByType {
    backtrace: Backtrace,
}

#[derive(Error, Debug)]
#[error("by full path")]
struct ByPath {
    trace: std::backtrace::Backtrace,
}

#[derive(Error, Debug)]
#[error("optional")]
struct Optional {
    #[backtrace]
    trace: Option<Backtrace>,
}

// A `$t:ty` fragment holding the backtrace type is a backtrace field.
macro_rules! traced {
    ($t:ty) => {
        #[derive(Error, Debug)]
        #[error("traced")]
        struct Traced {
            bt: $t,
        }
    };
}

traced!(std::backtrace::Backtrace);

#[test]
fn backtrace_fields_are_offered() {
    let e = Traced { bt: Backtrace::disabled() };
    assert_eq!(offered(&e), Some(&e.bt as *const _));
    let e = ByType { backtrace: Backtrace::capture() };
    assert_eq!(offered(&e), Some(&e.backtrace as *const _));
    let e = ByPath { trace: Backtrace::disabled() };
    assert_eq!(offered(&e), Some(&e.trace as *const _));
    let e = Optional { trace: Some(Backtrace::disabled()) };
    assert_eq!(offered(&e), e.trace.as_ref().map(|b| b as *const _));
    assert_eq!(offered(&Optional { trace: None }), None);
}

#[derive(Error, Debug)]
#[error("outer")]
struct Outer {
    source: ByType,
    backtrace: Backtrace,
}

#[derive(Error, Debug)]
#[error("outer without its own")]
struct OuterPlain {
    #[source]
    inner: ByType,
}

#[test]
fn the_source_is_asked_first() {
    let e = Outer { source: ByType { backtrace: Backtrace::disabled() }, backtrace: Backtrace::disabled() };
    assert_eq!(offered(&e), Some(&e.source.backtrace as *const _));
    // A struct with a source but no backtrace field does not forward.
    let e = OuterPlain { inner: ByType { backtrace: Backtrace::disabled() } };
    assert_eq!(offered(&e), None);
}

#[derive(Error, Debug)]
#[error("optional source")]
struct OptionalSource {
    source: Option<ByType>,
    backtrace: Backtrace,
}

#[test]
fn an_absent_optional_source_leaves_the_own_backtrace() {
    let e = OptionalSource { source: None, backtrace: Backtrace::disabled() };
    assert_eq!(offered(&e), Some(&e.backtrace as *const _));
    let e =
        OptionalSource { source: Some(ByType { backtrace: Backtrace::disabled() }), backtrace: Backtrace::disabled() };
    assert_eq!(offered(&e), Some(&e.source.as_ref().unwrap().backtrace as *const _));
}

#[derive(Error, Debug)]
enum Variants {
    // Found by its type: the source is asked first.
    #[error("typed")]
    Typed { source: ByType, backtrace: Backtrace },
    // Marked beside a source: only the variant's own.
    #[error("marked")]
    Marked {
        source: ByType,
        #[backtrace]
        trace: Backtrace,
    },
    #[error("optional")]
    Optional {
        #[backtrace]
        trace: Option<Backtrace>,
    },
    #[error("none")]
    Nothing(#[source] ByType),
}

#[test]
fn enum_variants() {
    let e = Variants::Typed { source: ByType { backtrace: Backtrace::disabled() }, backtrace: Backtrace::disabled() };
    let Variants::Typed { source, .. } = &e else { unreachable!() };
    assert_eq!(offered(&e), Some(&source.backtrace as *const _));

    let e = Variants::Marked { source: ByType { backtrace: Backtrace::disabled() }, trace: Backtrace::disabled() };
    let Variants::Marked { trace, .. } = &e else { unreachable!() };
    assert_eq!(offered(&e), Some(trace as *const _));

    assert_eq!(offered(&Variants::Optional { trace: None }), None);
    let e = Variants::Optional { trace: Some(Backtrace::disabled()) };
    assert!(offered(&e).is_some());
    assert_eq!(offered(&Variants::Nothing(ByType { backtrace: Backtrace::disabled() })), None);
}

#[derive(Error, Debug)]
#[error("captured")]
struct Captured {
    #[from]
    source: io::Error,
    backtrace: Backtrace,
}

#[derive(Error, Debug)]
enum CapturedEnum {
    #[error("io")]
    Io {
        #[from]
        source: io::Error,
        #[backtrace]
        trace: Option<Backtrace>,
    },
}

#[test]
fn from_captures_a_backtrace() {
    let e = Captured::from(io::Error::other("x"));
    assert_eq!(e.source().unwrap().to_string(), "x");
    assert_eq!(offered(&e), Some(&e.backtrace as *const _));
    let CapturedEnum::Io { trace, .. } = CapturedEnum::from(io::Error::other("y"));
    assert!(trace.is_some());
}

#[derive(Error, Debug)]
#[error("forwarded")]
struct BothRoles {
    #[source]
    #[backtrace]
    inner: ByType,
}

#[test]
fn one_field_as_source_and_backtrace_is_forwarded_to() {
    let e = BothRoles { inner: ByType { backtrace: Backtrace::disabled() } };
    assert_eq!(offered(&e), Some(&e.inner.backtrace as *const _));
}
