//! Backtrace fields on every compiler. Where `provide` is unavailable (this
//! crate on stable) the derive leaves that method out, a `#[from]`
//! conversion still captures the backtrace, and no field is reported as
//! never read: the lints below turn such a report into a build failure.
//! With `provide` (RUSTC_BOOTSTRAP=1) the same types build with it.
//!
//! Every type here has a hand-written `Display`, because a derived one binds
//! all fields and so reads them; the test reads only `Failure::Read`'s
//! backtrace, so everywhere else only the derive's code reads the fields.
#![deny(warnings)]
#![forbid(dead_code)]
#![cfg_attr(faultwise_provide, feature(error_generic_member_access))]

use std::backtrace::Backtrace;
use std::error::Error as _;
use std::fmt;
use std::io;

use faultwise::Error;

#[derive(Error, Debug)]
struct Named {
    #[from]
    source: io::Error,
    backtrace: Backtrace,
}

#[derive(Error, Debug)]
struct Tuple(#[source] io::Error, std::backtrace::Backtrace);

#[derive(Error, Debug)]
struct Optional<E: fmt::Debug + fmt::Display + 'static>
where
    E: std::error::Error,
{
    #[from]
    source: E,
    #[backtrace]
    trace: Option<Backtrace>,
}

#[derive(Error, Debug)]
enum Failure {
    Read {
        #[from]
        source: io::Error,
        #[backtrace]
        trace: Option<Backtrace>,
    },
    Write {
        #[source]
        source: io::Error,
        #[backtrace]
        trace: Option<Backtrace>,
    },
    Parse(#[source] std::num::ParseIntError, Backtrace),
    Empty,
}

macro_rules! display_as {
    ($($ty:ident$(<$p:ident>)?: $text:literal),* $(,)?) => {$(
        impl$(<$p: fmt::Debug + fmt::Display + std::error::Error>)? fmt::Display for $ty$(<$p>)? {
            fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
                f.write_str($text)
            }
        }
    )*};
}

display_as!(Named: "named", Tuple: "tuple", Optional<E>: "optional", Failure: "failure");

fn io_error() -> io::Error {
    io::Error::other("disk")
}

#[test]
fn conversions_capture_and_sources_stay() {
    let named = Named::from(io_error());
    assert_eq!(named.source().unwrap().to_string(), "disk");

    let optional: Optional<io::Error> = io_error().into();
    assert!(optional.source().is_some());

    let tuple = Tuple(io_error(), Backtrace::capture());
    assert_eq!(tuple.source().unwrap().to_string(), "disk");

    let read: Failure = io_error().into();
    assert!(matches!(read, Failure::Read { trace: Some(_), .. }));
    let parse = Failure::Parse("x".parse::<u8>().unwrap_err(), Backtrace::capture());
    let write = Failure::Write { source: io_error(), trace: None };
    for failure in [read, write, parse, Failure::Empty] {
        assert_eq!(failure.to_string(), "failure");
    }
}
