//! The derive in a `no_std` crate: the location of a `#[from]` conversion
//! comes from `core`. `./run-tests` also tests this crate on its own, where
//! `faultwise` is built without `std` (in the workspace its features are
//! unified with the other members').
#![no_std]

#[cfg(test)]
extern crate std;

use core::num::ParseIntError;
use core::panic::Location;

use faultwise::Error;

#[derive(Error, Debug)]
#[error("bad length at {location}")]
pub struct LengthError {
    #[from]
    source: ParseIntError,
    location: &'static Location<'static>,
}

impl LengthError {
    pub fn location(&self) -> &'static Location<'static> {
        self.location
    }
}

#[derive(Error, Debug)]
pub enum FrameError {
    #[error("length")]
    Length(#[from] ParseIntError, &'static Location<'static>),
}

/// Writes the line of the `?` to `line`.
pub fn frame_len(field: &str, line: &mut u32) -> Result<usize, LengthError> {
    *line = line!() + 1;
    let len = field.parse()?;
    Ok(len)
}

pub fn frame(field: &str, line: &mut u32) -> Result<usize, FrameError> {
    *line = line!() + 1;
    Ok(field.parse()?)
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn location_of_the_question_mark() {
        let mut line = 0;
        let err = frame_len("x", &mut line).unwrap_err();
        assert_eq!((err.location().file(), err.location().line()), (file!(), line));

        let FrameError::Length(_, at) = frame("y", &mut line).unwrap_err();
        assert_eq!((at.file(), at.line()), (file!(), line));
    }
}
