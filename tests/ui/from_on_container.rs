use faultwise::Error;

#[derive(Error, Debug)]
#[error("failed")]
#[from]
pub struct Failure;
