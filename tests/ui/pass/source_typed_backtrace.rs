// A source whose type is named `Backtrace` (a user's error type) is a
// backtrace by its type too: the field holds both roles and is asked once,
// as the source, in a struct and in an enum variant alike, on every
// compiler (with `provide` an arm that bound it twice would not compile).
use faultwise::Error;

mod trace {
    #[derive(Debug)]
    pub struct Backtrace;

    impl std::fmt::Display for Backtrace {
        fn fmt(&self, f: &mut std::fmt::Formatter) -> std::fmt::Result {
            f.write_str("trace")
        }
    }

    impl std::error::Error for Backtrace {}
}

#[derive(Error, Debug)]
#[error("struct")]
pub struct InStruct(#[from] trace::Backtrace);

#[derive(Error, Debug)]
pub enum InEnum {
    #[error("converted")]
    Converted(#[from] trace::Backtrace),
    #[error("named")]
    Named { source: trace::Backtrace },
}

fn main() {}
