// A helper attribute repeated in one attribute list: reported over the whole
// second attribute (the second differs from the first in its text or its
// blanks, so that the covered text shows which of the two is reported).
use faultwise::Error;

#[derive(Error, Debug)]
#[error("first")]
#[error("second")]
pub struct TwoDisplays;

#[derive(Error, Debug)]
#[error(transparent)]
#[ error(transparent) ]
pub struct TwoTransparent(std::io::Error);

#[derive(Error, Debug)]
pub enum TwoFmt {
    #[error(fmt = describe)]
    #[error(fmt = other)]
    Busy,
}

#[derive(Error, Debug)]
#[error("source")]
pub struct TwoSource {
    #[source]
    #[ source ]
    io: std::io::Error,
}

#[derive(Error, Debug)]
#[error("backtrace")]
pub struct TwoBacktrace {
    #[backtrace]
    #[ backtrace ]
    trace: std::backtrace::Backtrace,
}

#[derive(Error, Debug)]
#[error("from")]
pub struct TwoFrom {
    #[from]
    #[ from ]
    io: std::io::Error,
}

// A malformed repeat reports its own fault, not the repetition.
#[derive(Error, Debug)]
#[error(transparent)]
#[error(transparent, extra)]
pub struct MalformedRepeat(std::io::Error);

fn describe(_: &mut std::fmt::Formatter) -> std::fmt::Result {
    Ok(())
}

fn other(_: &mut std::fmt::Formatter) -> std::fmt::Result {
    Ok(())
}
