use faultwise::Error;

#[derive(Error, Debug)]
pub enum Failure {
    #[error(transparent)]
    Io(#[source] std::io::Error),
}
