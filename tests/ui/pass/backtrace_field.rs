// A backtrace field builds on every compiler: with `provide` unavailable
// (stable) the derive leaves that method out. With it, the crate opts in to
// the unstable API as any user of `provide` does (the harness passes the
// probe's cfg).
#![cfg_attr(faultwise_provide, feature(error_generic_member_access))]
use faultwise::Error;
use std::backtrace::Backtrace;

#[derive(Error, Debug)]
#[error("with a backtrace")]
pub struct WithBacktrace {
    #[from]
    source: std::fmt::Error,
    backtrace: Backtrace,
}
