use faultwise::Error;

#[derive(Error, Debug)]
pub enum Failure {
    #[error("read")]
    #[source]
    Read(std::io::Error),
}
