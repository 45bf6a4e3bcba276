//! Location fields: a `#[from]` conversion is `#[track_caller]` and stores
//! where it was called, which for `?` is the line of the `?` itself.
#![cfg_attr(faultwise_provide, feature(error_generic_member_access))]

use std::error::Error as _;
use std::io;
use std::num::ParseIntError;
use std::panic::Location;

use faultwise::Error;

#[derive(Error, Debug)]
#[error("read failed at {location}")]
struct ReadError {
    #[from]
    source: io::Error,
    location: &'static Location<'static>,
}

#[derive(Error, Debug)]
enum LoadError {
    #[error("io")]
    Io(&'static core::panic::Location<'static>, #[from] io::Error),
    #[error("parse at {at}")]
    Parse {
        #[from]
        source: ParseIntError,
        at: &'static Location<'static>,
        backtrace: std::backtrace::Backtrace,
    },
    #[error(transparent)]
    Fmt(#[from] std::fmt::Error, &'static Location<'static>),
}

#[derive(Error, Debug)]
#[error("wrapped")]
struct Wrapped<E> {
    #[from]
    source: E,
    location: &'static Location<'static>,
}

fn disk_error() -> io::Result<()> {
    Err(io::Error::other("disk"))
}

// Each conversion writes the line of its `?` to `line` just before it.
fn read(line: &mut u32) -> Result<(), ReadError> {
    *line = line!() + 1;
    disk_error()?;
    Ok(())
}

fn load(text: &str, line: &mut u32) -> Result<u8, LoadError> {
    *line = line!() + 1;
    let n = text.parse::<u8>()?;
    *line = line!() + 1;
    disk_error()?;
    Ok(n)
}

fn wrapped(text: &str, line: &mut u32) -> Result<i64, Wrapped<ParseIntError>> {
    *line = line!() + 1;
    Ok(text.parse::<i64>()?)
}

fn report(line: &mut u32) -> Result<(), Box<dyn std::error::Error>> {
    read(line)?;
    Ok(())
}

fn assert_here(location: &Location<'_>, line: u32) {
    assert_eq!((location.file(), location.line()), (file!(), line));
}

#[test]
fn struct_location_is_the_question_mark() {
    let mut line = 0;
    let err = read(&mut line).unwrap_err();
    assert_here(err.location, line);
    assert_eq!(err.to_string(), format!("read failed at {}", err.location));
    assert_eq!(err.source().unwrap().to_string(), "disk");
}

#[test]
fn variant_locations() {
    let mut line = 0;
    match load("x", &mut line).unwrap_err() {
        LoadError::Parse { at, .. } => assert_here(at, line),
        other => panic!("{other:?}"),
    }
    match load("7", &mut line).unwrap_err() {
        LoadError::Io(at, _) => assert_here(at, line),
        other => panic!("{other:?}"),
    }
}

#[test]
fn conversion_called_by_hand_records_its_caller() {
    let (err, line) = (LoadError::from(std::fmt::Error), line!());
    let LoadError::Fmt(_, at) = err else { panic!() };
    assert_here(at, line);
    let (err, line): (ReadError, u32) = (io::Error::other("x").into(), line!());
    assert_here(err.location, line);
}

#[test]
fn transparent_variant_forwards_past_its_location() {
    let err = LoadError::from(std::fmt::Error);
    assert_eq!(err.to_string(), std::fmt::Error.to_string());
    assert!(err.source().is_none());
}

#[test]
fn generic_location() {
    let mut line = 0;
    let err = wrapped("nine", &mut line).unwrap_err();
    assert_here(err.location, line);
    assert_eq!(err.source.to_string(), "invalid digit found in string");
}

#[test]
fn boxed_report_shows_the_location() {
    let mut line = 0;
    let err = report(&mut line).unwrap_err();
    let shown = err.to_string();
    let expected = format!("read failed at {}:{line}:", file!());
    assert!(shown.starts_with(&expected), "{shown}");
    assert_eq!(err.source().unwrap().to_string(), "disk");
}
