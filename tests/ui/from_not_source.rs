use faultwise::Error;

#[derive(Error, Debug)]
#[error("failed")]
pub struct Failure {
    #[from]
    io: std::io::Error,
    #[source]
    fmt: std::fmt::Error,
}
