// Compiled against `faultwise` without its `std` feature.
#![no_std]
#![cfg_attr(faultwise_provide, feature(error_generic_member_access))]
extern crate std;

use faultwise::Error;

#[derive(Error, Debug)]
#[error("cannot format")]
pub struct FormatError {
    #[from]
    source: core::fmt::Error,
    backtrace: std::backtrace::Backtrace,
}

// A backtrace field that no conversion fills builds as any field.
#[derive(Error, Debug)]
#[error("kept")]
pub struct Kept {
    backtrace: std::backtrace::Backtrace,
}
