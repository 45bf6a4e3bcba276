//! `#[derive(Error)]` for your own error types: it writes the implementations
//! of the standard error trait, of `Display` and of `From` that error types
//! need, from a few attributes on the type.
//!
//! ```toml
//! [dependencies]
//! faultwise = "0.1"
//! ```
//!
//! It needs Rust 1.81 or later (raised only in a minor release, as the
//! changelog says), and a C++20 compiler to build: the derive's logic is a
//! C++ engine that `faultwise-derive`'s build script compiles with g++,
//! clang++, `cl.exe` or `clang-cl`. The build reads the variables of the `cc`
//! crate: `CXX` (also a wrapper, `CXX="ccache g++"`), `CXXFLAGS`, `AR` and
//! `CXXSTDLIB`, each also as `HOST_…`/`TARGET_…` and `…_<target>`.
//!
//! ```
//! use faultwise::Error;
//! use std::error::Error as _;
//! use std::path::PathBuf;
//!
//! #[derive(Error, Debug)]
//! pub enum ConfigError {
//!     #[error("cannot read {path}")]
//!     Read { path: PathBuf, source: std::io::Error },
//!     #[error("line {line}: {msg}")]
//!     Invalid { line: usize, msg: String },
//!     #[error("bad number")]
//!     Number(#[from] std::num::ParseIntError),
//! }
//!
//! let err = ConfigError::Read {
//!     path: PathBuf::from("/etc/app.toml"),
//!     source: std::io::Error::new(std::io::ErrorKind::NotFound, "no such file"),
//! };
//! assert_eq!(err.to_string(), "cannot read /etc/app.toml");
//! assert_eq!(err.source().unwrap().to_string(), "no such file");
//!
//! let err: ConfigError = "x".parse::<u32>().unwrap_err().into();
//! assert_eq!(err.to_string(), "bad number");
//! assert!(err.source().is_some());
//!
//! let err = ConfigError::Invalid { line: 3, msg: "expected `=`".into() };
//! assert_eq!(err.to_string(), "line 3: expected `=`");
//! ```
//!
//! The attributes (`#[error(...)]` in its forms, `#[source]`, `#[from]`,
//! `#[backtrace]`), the location field, generics and `no_std` are
//! described, with examples, on the derive: [`Error`](derive@Error).
//!
//! # Features
//!
//! `std` (on by default). Without it the crate is `no_std`: everything works
//! except backtraces and the `Path` display.
//!
//! A backtrace is offered through `Error::provide` wherever the compiler has
//! the unstable API (nightly, or `RUSTC_BOOTSTRAP=1`), with no feature of
//! this crate to enable; see the derive's documentation.

#![no_std]

#[cfg(feature = "std")]
extern crate std;

// rustdoc shows the derive's own documentation (faultwise-derive's
// `doc/derive_error.md`) on this re-export, so it is written once.
pub use faultwise_derive::Error;

mod as_display;
mod as_dyn_error;
#[cfg(feature = "std")]
mod backtrace_field;
#[cfg(not(feature = "std"))]
mod backtrace_without_std;
mod provide;
mod read_backtrace;
mod var;

/// What the generated code names. Not a public interface: its items may
/// change at any time.
#[doc(hidden)]
pub mod __private {
    pub use crate::as_display::AsDisplay;
    pub use crate::as_dyn_error::{AsDynError, ErrorSource, Source};
    #[cfg(feature = "std")]
    pub use crate::backtrace_field::BacktraceField;
    #[cfg(not(feature = "std"))]
    pub use crate::backtrace_without_std::{BacktraceField, BacktracesNeedTheStdFeature as Backtrace};
    pub use crate::provide::FaultwiseProvide;
    pub use crate::read_backtrace::ReadBacktrace;
    pub use crate::var::Var;
    pub use core::error::Error;
    #[cfg(feature = "std")]
    pub use std::backtrace::Backtrace;
}
