//! A library with every kind of backtrace and source field and no feature
//! gate of its own (unless its `provide` feature asks for one). It must
//! build, and document, on stable, on nightly or with RUSTC_BOOTSTRAP=1,
//! and so must a crate that depends on it.
#![deny(warnings)]
#![cfg_attr(feature = "provide", feature(error_generic_member_access))]

use std::backtrace::Backtrace;
use std::io;

use faultwise::Error;

/// A source converted from, with a backtrace captured beside it.
#[derive(Error, Debug)]
#[error("read failed")]
pub struct Read {
    #[from]
    source: io::Error,
    backtrace: Backtrace,
}

/// A backtrace by its full path, alone.
#[derive(Error, Debug)]
#[error("by path")]
pub struct ByPath(pub std::backtrace::Backtrace);

/// A marked optional backtrace and a boxed source.
#[derive(Error, Debug)]
#[error("optional")]
pub struct Optional {
    #[source]
    pub cause: Box<dyn std::error::Error + Send + Sync>,
    #[backtrace]
    pub trace: Option<Backtrace>,
}

/// A source that offers its own backtrace, a transparent wrapper, an
/// optional source, and a conversion that is also the backtrace.
#[derive(Error, Debug)]
pub enum Failure {
    #[error("forwarded")]
    Forwarded {
        #[source]
        #[backtrace]
        inner: Read,
    },
    #[error(transparent)]
    Transparent(ByPath),
    #[error("maybe")]
    Maybe {
        #[from]
        source: Option<io::Error>,
        backtrace: Backtrace,
    },
    #[error("converted")]
    Converted(
        #[from]
        #[backtrace]
        ByPath,
    ),
}

/// A conversion without a backtrace field of its own.
#[derive(Error, Debug)]
#[error("wrapped")]
pub struct Wrapper {
    #[from]
    source: Read,
}

/// The backtrace `Error::provide` offers, when this crate can ask for it.
#[cfg(feature = "provide")]
pub fn offered(error: &dyn std::error::Error) -> Option<&Backtrace> {
    std::error::request_ref::<Backtrace>(error)
}
