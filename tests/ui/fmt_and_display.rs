use faultwise::Error;

fn describe(f: &mut std::fmt::Formatter) -> std::fmt::Result {
    f.write_str("busy")
}

#[derive(Error, Debug)]
pub enum Failure {
    #[error(fmt = describe)]
    #[error("busy")]
    Busy,
}
