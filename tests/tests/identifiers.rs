//! Names as Rust defines them: non-ASCII field names in placeholders, raw
//! and edition-keyword field names, and width and precision parameters that
//! name a field. (Edition 2024's `gen` and the 2015 edition have crates of
//! their own under `tests/editions/`.)

use std::error::Error as StdError;

use faultwise::Error;

#[derive(Error, Debug)]
#[error("{naïve} {na} {名前:?}")]
pub struct Unicode {
    naïve: String,
    na: String,
    名前: u8,
}

#[derive(Error, Debug)]
#[error("{type} {match:?} {gen} {async}")]
pub struct Raw {
    r#type: u8,
    r#match: u8,
    // A keyword only in edition 2024, a plain name here.
    gen: u8,
    r#async: u8,
}

#[derive(Error, Debug)]
#[error("[{0:>1$}] [{2:.1$}] [{2:>1$.3$}] [{0:-^1$}]")]
pub struct Counts(&'static str, usize, f64, usize);

#[derive(Error, Debug)]
#[error("[{name:>width$}] [{ratio:.prec$}] [{name:>5}]")]
pub struct NamedCounts {
    name: &'static str,
    width: usize,
    ratio: f64,
    prec: usize,
}

#[derive(Error, Debug)]
pub enum Variants {
    #[error("[{0:>1$}]")]
    Padded(String, usize),
    #[error("{übel}")]
    Named { übel: i32 },
}

#[test]
fn names_and_counts() {
    let cases: Vec<(Box<dyn StdError>, &str)> = vec![
        (Box::new(Unicode { naïve: "a".into(), na: "b".into(), 名前: 7 }), "a b 7"),
        (Box::new(Raw { r#type: 1, r#match: 2, gen: 3, r#async: 4 }), "1 2 3 4"),
        (Box::new(Counts("ab", 4, 1.23456, 3)), "[  ab] [1.2346] [1.235] [-ab-]"),
        (Box::new(NamedCounts { name: "x", width: 3, ratio: 0.5, prec: 2 }), "[  x] [0.50] [    x]"),
        (Box::new(Variants::Padded("z".into(), 2)), "[ z]"),
        (Box::new(Variants::Named { übel: -1 }), "-1"),
    ];
    for (error, display) in &cases {
        assert_eq!(error.to_string(), *display);
    }
}
