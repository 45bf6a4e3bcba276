use faultwise::Error;

// Reported at the whole variant, its attributes included.
#[derive(Error, Debug)]
pub enum Failure {
    #[error("fine")]
    Fine,
    #[error(transparent)]
    #[allow(dead_code)]
    Two {
        io: std::io::Error,
        text: String,
    },
}

// A variant that took over the enum's transparent marker.
#[derive(Error, Debug)]
#[error(transparent)]
pub enum Empty {
    Nothing,
}
