use core::panic::Location;
use faultwise::Error;

// A conversion fills one location field.
#[derive(Error, Debug)]
#[error("failed")]
pub struct Two {
    #[from]
    source: std::io::Error,
    first: &'static Location<'static>,
    second: &'static Location<'static>,
}

// The location of a call lives as long as the program.
#[derive(Error, Debug)]
#[error("failed")]
pub struct Borrowed<'a> {
    #[from]
    source: std::io::Error,
    location: &'a Location<'a>,
}

#[derive(Error, Debug)]
pub enum ByValue {
    #[error("failed")]
    Io(#[from] std::io::Error, Location<'static>),
}
