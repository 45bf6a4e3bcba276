// A `fmt =` function of the wrong type is reported at its path.
use faultwise::Error;

fn show(code: &u8, formatter: &mut std::fmt::Formatter) -> std::fmt::Result {
    write!(formatter, "code {code}")
}

fn no_formatter(_code: &i32) -> std::fmt::Result {
    Ok(())
}

#[derive(Error, Debug)]
pub enum Failure {
    #[error(fmt = show)]
    Code(i32),
    #[error(fmt = no_formatter)]
    Other(i32),
}
