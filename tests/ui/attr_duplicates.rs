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

// The repetition is reported before a token left over in the second list.
#[derive(Error, Debug)]
#[error(transparent)]
#[error(transparent extra)]
pub struct TransparentRepeatExtra(std::io::Error);

#[derive(Error, Debug)]
pub enum FmtRepeatExtra {
    #[error(fmt = describe)]
    #[error(fmt = other extra)]
    Busy,
}

// A second list that cannot be read reports its own fault.
#[derive(Error, Debug)]
pub enum MalformedRepeat {
    #[error(fmt = describe)]
    #[error(fmt other)]
    Busy,
}

fn describe(_: &mut std::fmt::Formatter) -> std::fmt::Result {
    Ok(())
}

fn other(_: &mut std::fmt::Formatter) -> std::fmt::Result {
    Ok(())
}
