//! `#[derive(Error)]` for your own error types: it writes the implementations
//! of the standard error trait, of `Display` and of `From` that error types
//! need, from a few attributes on the type.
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
//! # Attributes
//!
//! On a struct, or on each variant of an enum:
//!
//! - `#[error("format string", args...)]` is the `Display` message. The
//!   string is a format string as for `format!`, whose placeholders may also
//!   name fields: `{path}` for a named field, `{0}` for a tuple field, with
//!   any format spec (`{code:#x}`, `{source:?}`). Extra arguments may reach
//!   fields with a leading dot: `#[error("{} of {}", .len, .0)]`.
//!   A `std::path::Path` or `PathBuf` field shown with `{path}` displays as
//!   `Path::display` does.
//! - `#[error(transparent)]` forwards both `Display` and `source` to the one
//!   field of the struct or variant (a wrapper around another error).
//! - `#[error(fmt = path::to::function)]`, on a variant or on the enum, names
//!   a function that writes the message: it takes a reference to each field of
//!   the variant, in order, then the `&mut Formatter`, and returns
//!   `fmt::Result`.
//!
//! An `#[error(...)]` on the enum itself is the default for variants without
//! one of their own.
//!
//! On fields:
//!
//! - `#[source]` marks the field returned by `Error::source`. A field named
//!   `source` is the source without the attribute. A source may be any error
//!   type, an `Option` of one, or a boxed trait object such as
//!   `Box<dyn std::error::Error + Send + Sync>`.
//! - `#[from]` also generates `From<FieldType>` for the error; the field is
//!   then the source too. The struct or variant may hold nothing else but a
//!   backtrace, which the conversion captures.
//! - `#[backtrace]` marks the field offered through `Error::provide`; a field
//!   whose type is named `Backtrace` is taken without the attribute.
//!   `provide` is an unstable part of the standard library: an error type
//!   with a backtrace field needs a nightly compiler (or `RUSTC_BOOTSTRAP=1`)
//!   and `#![feature(error_generic_member_access)]` in its crate. On stable
//!   such a type is refused with rustc's "use of unstable library feature"
//!   error at the derive.
//!
//! Misplaced or contradictory attributes are compile errors pointing at the
//! attribute in question.
//!
//! # Features
//!
//! `std` (on by default). Without it the crate is `no_std`: everything works
//! except backtraces and the `Path` display.

#![no_std]
#![cfg_attr(faultwise_provide, feature(error_generic_member_access))]

#[cfg(feature = "std")]
extern crate std;

pub use faultwise_derive::Error;

mod as_display;
mod as_dyn_error;
#[cfg(faultwise_provide)]
mod provide;
#[cfg(not(faultwise_provide))]
#[path = "provide_unavailable.rs"]
mod provide;
mod var;

/// What the generated code names. Not a public interface: its items may
/// change at any time.
#[doc(hidden)]
pub mod __private {
    pub use crate::as_display::AsDisplay;
    pub use crate::as_dyn_error::AsDynError;
    pub use crate::provide::FaultwiseProvide;
    pub use crate::var::Var;
    pub use core::error::Error;
    #[cfg(feature = "std")]
    pub use std::backtrace::Backtrace;
}
