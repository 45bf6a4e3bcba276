use faultwise::Error;

#[derive(Error, Debug)]
#[error("failed")]
pub struct Failure {
    #[error(transparent)]
    io: std::io::Error,
}
