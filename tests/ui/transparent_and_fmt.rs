use faultwise::Error;

fn describe(_: &std::io::Error, f: &mut std::fmt::Formatter) -> std::fmt::Result {
    f.write_str("io")
}

#[derive(Error, Debug)]
pub enum Failure {
    #[error(fmt = describe)]
    #[error(transparent)]
    Io(std::io::Error),
}

// On a struct the pair is reported ahead of the struct's own fmt rule.
#[derive(Error, Debug)]
#[error(transparent)]
#[error(fmt = describe)]
pub struct Wrapper(std::io::Error);
