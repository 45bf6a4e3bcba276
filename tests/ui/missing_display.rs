use faultwise::Error;

#[derive(Error, Debug)]
pub enum Failure {
    #[error("read")]
    Read,
    #[allow(dead_code)]
    Write { bytes: usize },
    Close(i32),
}
