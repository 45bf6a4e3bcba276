// Two fields with the same marker: reported at the second, which is
// written with inner blanks so that the covered text tells the two apart.
use faultwise::Error;

#[derive(Error, Debug)]
#[error("from")]
pub struct TwoFrom {
    #[from]
    io: std::io::Error,
    #[ from ]
    fmt: std::fmt::Error,
}

#[derive(Error, Debug)]
#[error("source")]
pub struct TwoSource {
    #[source]
    io: std::io::Error,
    #[ source ]
    fmt: std::fmt::Error,
}

#[derive(Error, Debug)]
pub enum TwoBacktrace {
    #[error("backtrace")]
    Both(#[backtrace] String, #[ backtrace ] String),
}
