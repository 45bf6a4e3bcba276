//! The `From` conversions generated for `#[from]` fields.

use std::error::Error as _;
use std::io;
use std::num::ParseIntError;

use faultwise::Error;

#[derive(Error, Debug)]
#[error("io failed")]
struct Named {
    #[from]
    source: io::Error,
}

#[derive(Error, Debug)]
#[error("parse failed")]
struct Tuple(#[from] ParseIntError);

#[derive(Error, Debug)]
#[error("maybe")]
struct Optional {
    #[from]
    source: Option<io::Error>,
}

#[derive(Error, Debug)]
enum AppError {
    #[error("io: {0}")]
    Io(#[from] io::Error),
    #[error("number")]
    Number {
        #[from]
        source: ParseIntError,
    },
    #[error(transparent)]
    Fmt(#[from] std::fmt::Error),
    #[error("maybe")]
    Maybe(#[from] Option<Tuple>),
    #[error("other")]
    Other,
}

fn disk_error() -> io::Error {
    io::Error::other("disk")
}

fn parse(text: &str) -> Result<u32, AppError> {
    Ok(text.parse::<u32>()?)
}

#[test]
fn struct_conversions() {
    let e = Named::from(disk_error());
    assert_eq!(e.source.to_string(), "disk");

    let e: Tuple = "x".parse::<u8>().unwrap_err().into();
    assert_eq!(e.to_string(), "parse failed");
    assert!(e.source().unwrap().is::<ParseIntError>());

    // An Option field converts from the inner type and stores Some.
    let e = Optional::from(disk_error());
    assert_eq!(e.source.as_ref().unwrap().to_string(), "disk");
    assert_eq!(e.source().unwrap().to_string(), "disk");
}

#[test]
fn enum_conversions_and_the_question_mark() {
    assert!(matches!(AppError::from(disk_error()), AppError::Io(_)));
    assert_eq!(AppError::from(disk_error()).to_string(), "io: disk");
    let e = parse("nope").unwrap_err();
    assert!(matches!(e, AppError::Number { .. }));
    assert!(e.source().unwrap().is::<ParseIntError>());
    assert_eq!(parse("12").unwrap(), 12);
    assert!(matches!(AppError::from(std::fmt::Error), AppError::Fmt(_)));

    let inner: Tuple = "-".parse::<u8>().unwrap_err().into();
    match AppError::from(inner) {
        AppError::Maybe(Some(t)) => assert_eq!(t.to_string(), "parse failed"),
        other => panic!("unexpected {other:?}"),
    }
    assert!(AppError::Other.source().is_none());
}
