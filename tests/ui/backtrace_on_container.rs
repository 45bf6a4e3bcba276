use faultwise::Error;

#[derive(Error, Debug)]
#[backtrace]
pub enum Failure {
    #[error("read")]
    Read,
}
