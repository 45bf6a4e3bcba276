// `#[source]` and `#[backtrace]` take no arguments; `#[from(...)]` is left
// alone (the last struct derives without error).
use faultwise::Error;

#[derive(Error, Debug)]
#[error("list")]
pub struct SourceList {
    #[source(skip)]
    io: std::io::Error,
}

#[derive(Error, Debug)]
#[error("value")]
pub struct SourceValue {
    #[source = "io"]
    io: std::io::Error,
}

#[derive(Error, Debug)]
#[error("list")]
pub struct BacktraceList {
    #[backtrace(skip)]
    trace: std::backtrace::Backtrace,
}

#[derive(Error, Debug)]
#[error("value")]
pub struct BacktraceValue {
    #[backtrace = "trace"]
    trace: std::backtrace::Backtrace,
}

#[derive(Error, Debug)]
#[error("from with arguments is ignored")]
pub struct FromList {
    #[from(skip)]
    #[from = "x"]
    io: std::io::Error,
}
