use faultwise::Error;

#[derive(Error, Debug)]
#[error(transparent)]
pub struct Failure(#[from] #[source] std::io::Error);
