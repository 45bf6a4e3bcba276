use faultwise::Error;

#[derive(Error, Debug)]
#[error(transparent)]
#[error("failed: {0}")]
pub struct Failure(std::io::Error);
