// A source that is no error type, whichever way the field became the
// source, is reported once, at the field's type, naming the role. With a
// backtrace beside it (a `provide` method that forwards to the source
// where the compiler has one) there is still one error.
use faultwise::Error;

#[derive(Error, Debug)]
#[error("marked")]
pub struct Marked {
    #[source]
    code: i32,
}

#[derive(Error, Debug)]
#[error("named")]
pub struct Named {
    source: String,
    backtrace: std::backtrace::Backtrace,
}

#[derive(Error, Debug)]
#[error("converted")]
pub struct Converted(#[from] Option<std::string::String>);

#[derive(Error, Debug)]
#[error(transparent)]
pub struct Transparent(String);

#[derive(Error, Debug)]
pub enum Variants {
    #[error("named")]
    Named { source: &'static str, backtrace: std::backtrace::Backtrace },
    #[error(transparent)]
    Transparent(bool),
}
