use faultwise::Error;

fn describe(f: &mut std::fmt::Formatter) -> std::fmt::Result {
    f.write_str("failed")
}

#[derive(Error, Debug)]
#[error("failed")]
pub struct Failure {
    #[error("path")]
    path: String,
}

#[derive(Error, Debug)]
pub enum Kind {
    #[error("failed")]
    Failed(u8, #[error(fmt = describe)] u16),
}
