//! The derive in an edition-2015 crate, where a path written with a span of
//! this crate resolves from the crate root (`::core` would be a module of
//! this crate) and `async`, `dyn` and `try` are plain names.

extern crate faultwise;

use faultwise::Error;
use std::io;

#[derive(Error, Debug)]
#[error("read failed")]
pub struct ReadFailed(#[from] io::Error);

#[derive(Error, Debug)]
pub enum Failure {
    #[error("io")]
    Io {
        #[from]
        cause: io::Error,
    },
    #[error("optional")]
    Optional(#[source] Option<io::Error>),
    #[error(transparent)]
    Format(#[from] std::fmt::Error),
}

// On stable, the impl that reads the backtrace names `::faultwise` too.
#[derive(Error, Debug)]
#[error("traced")]
pub struct Traced {
    #[from]
    source: std::fmt::Error,
    backtrace: std::backtrace::Backtrace,
}

#[derive(Error, Debug)]
#[error("{async} {dyn:?} {try}")]
pub struct EditionWords {
    async: u8,
    dyn: u8,
    try: u8,
}

// The conversion names `::core::panic::Location` at the call site.
#[derive(Error, Debug)]
#[error("located")]
pub struct Located {
    #[from]
    source: io::Error,
    location: &'static std::panic::Location<'static>,
}

#[cfg(test)]
mod tests {
    use super::*;
    use std::error::Error as StdError;

    #[test]
    fn conversions_and_sources() {
        let io_err = || io::Error::other("disk");
        // (error, its Display, its source's Display)
        let cases: Vec<(Box<dyn StdError>, &str, Option<&str>)> = vec![
            (Box::new(ReadFailed::from(io_err())), "read failed", Some("disk")),
            (Box::new(Failure::from(io_err())), "io", Some("disk")),
            (Box::new(Failure::Optional(None)), "optional", None),
            (Box::new(Failure::from(std::fmt::Error)), "an error occurred when formatting an argument", None),
            (Box::new(Traced::from(std::fmt::Error)), "traced", Some("an error occurred when formatting an argument")),
            (Box::new(EditionWords { async: 1, dyn: 2, try: 3 }), "1 2 3", None),
        ];
        for &(ref error, display, source) in &cases {
            assert_eq!(error.to_string(), display);
            assert_eq!(error.source().map(|s| s.to_string()).as_deref(), source);
        }
    }

    #[test]
    fn location_of_the_conversion() {
        let (err, line) = (Located::from(io::Error::other("disk")), line!());
        assert_eq!((err.location.file(), err.location.line()), (file!(), line));
    }
}
