use faultwise::Error;

#[derive(Error, Debug)]
#[error(transparent)]
pub struct Nothing;

#[derive(Error, Debug)]
#[error(transparent)]
pub struct Two(std::io::Error, String);
