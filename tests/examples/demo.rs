//! Shows the derive at work: messages, source chains and `From` conversions.
//! Run with `./demo` (or `cargo run -p faultwise-tests --example demo`).

use std::error::Error as _;
use std::fs;
use std::num::ParseIntError;
use std::path::PathBuf;

use faultwise::Error;

#[derive(Error, Debug)]
#[error("cannot read {path}")]
pub struct ReadError {
    path: PathBuf,
    source: std::io::Error,
}

#[derive(Error, Debug)]
pub enum ConfigError {
    #[error(transparent)]
    Read(#[from] ReadError),
    #[error("line {line}: `{text}` is not a port number")]
    Port {
        line: usize,
        text: String,
        #[source]
        cause: ParseIntError,
    },
    #[error("no port given")]
    Missing,
    #[error("invalid number")]
    Number(#[from] ParseIntError),
}

fn read_port(path: &str) -> Result<u16, ConfigError> {
    let text = fs::read_to_string(path).map_err(|source| ReadError { path: path.into(), source })?;
    let (line, value) = text.lines().enumerate().find(|(_, l)| !l.trim().is_empty()).ok_or(ConfigError::Missing)?;
    value.trim().parse().map_err(|cause| ConfigError::Port { line: line + 1, text: value.trim().into(), cause })
}

fn report(error: &dyn std::error::Error) {
    println!("error: {error}");
    let mut source = error.source();
    while let Some(cause) = source {
        println!("  caused by: {cause}");
        source = cause.source();
    }
}

fn main() {
    let dir = std::env::temp_dir().join(format!("faultwise-demo-{}", std::process::id()));
    fs::create_dir_all(&dir).expect("temporary directory");
    let bad = dir.join("bad.conf");
    fs::write(&bad, "\n  80x80\n").expect("write a file");

    println!("-- a missing file: the struct's message, then its source");
    report(&read_port("/nonexistent/app.conf").unwrap_err());

    println!("\n-- a bad value: a struct variant with a #[source] field");
    report(&read_port(bad.to_str().unwrap()).unwrap_err());

    println!("\n-- `?` converts through #[from]");
    let convert = || -> Result<u32, ConfigError> { Ok("12a".parse::<u32>()?) };
    let error = convert().unwrap_err();
    report(&error);
    println!("  (is a ParseIntError source: {})", error.source().is_some_and(|s| s.is::<ParseIntError>()));

    println!("\n-- a unit variant");
    report(&ConfigError::Missing);

    let _ = fs::remove_dir_all(&dir);
}
