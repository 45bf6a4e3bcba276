// The container's markers are checked from, then source, then backtrace,
// whatever their order of writing.
use faultwise::Error;

#[derive(Error, Debug)]
#[error("failed")]
#[backtrace]
#[source]
#[from]
pub struct AllThree;

#[derive(Error, Debug)]
#[error("failed")]
#[backtrace]
#[source]
pub struct SourceAndBacktrace;
