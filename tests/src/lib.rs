//! Support code for the faultwise tests: the compile-fail harness and the
//! little JSON reader it needs (no crates are available to the build).

pub mod json;
pub mod ui;
