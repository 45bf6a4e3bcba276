// A backtrace field of another type is reported once, at its type, naming
// the role, whether `provide` offers it (nightly) or not (stable). A
// source marked `#[backtrace]` is asked for its own and is not one.
use faultwise::Error;

#[derive(Error, Debug)]
#[error("marked")]
pub struct Marked {
    #[backtrace]
    trace: String,
}

#[derive(Error, Debug)]
#[error("optional")]
pub struct Optional(#[backtrace] Option<std::string::String>);

pub mod own {
    #[derive(Debug)]
    pub struct Backtrace;
}

#[derive(Error, Debug)]
pub enum Variants {
    #[error("by its type's name")]
    Named { trace: own::Backtrace },
    #[error("marked")]
    Marked(#[backtrace] &'static str),
    #[error("a source with its own backtrace")]
    Forwarded {
        #[source]
        #[backtrace]
        inner: std::io::Error,
    },
}
