// A backtrace field is offered through `Error::provide`, which is unstable:
// without `#![feature(error_generic_member_access)]` the one error is the
// compiler's own, at the derive.
use faultwise::Error;
use std::backtrace::Backtrace;

#[derive(Error, Debug)]
#[error("with a backtrace")]
pub struct WithBacktrace {
    #[from]
    source: std::fmt::Error,
    backtrace: Backtrace,
}
