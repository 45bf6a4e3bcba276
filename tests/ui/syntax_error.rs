use faultwise::Error;

#[derive(Error, Debug)]
#[error("broken")]
pub struct Broken {
    path: ,
}
