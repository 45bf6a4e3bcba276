// Declarations that every rule of use accepts.
#![deny(unused_qualifications)]

use faultwise::Error;
use std::fmt;

#[derive(Error, Debug)]
#[error("inner")]
pub struct Inner;

#[derive(Error, Debug)]
#[error("borrowed {0}")]
pub struct Borrowed<'a>(pub &'a str);

// Sources whose only lifetimes are 'static.
#[derive(Error, Debug)]
#[error("failed")]
pub struct StaticReference(#[source] pub &'static Inner);

#[derive(Error, Debug)]
#[error("failed")]
pub struct StaticArgument(#[source] pub Borrowed<'static>);

#[derive(Error, Debug)]
#[error("failed")]
pub struct StaticObject(#[source] pub Box<dyn std::error::Error + Send + Sync + 'static>);

#[derive(Error, Debug)]
#[error("failed")]
pub struct FromStatic(#[from] pub &'static Inner);

// A lifetime elsewhere than in the source is not looked at.
#[derive(Error, Debug)]
#[error("failed at {path}")]
pub struct BorrowedPath<'a> {
    pub path: &'a str,
    #[source]
    pub inner: Inner,
}

// Transparent with a from field, and both markers on one field.
#[derive(Error, Debug)]
#[error(transparent)]
pub struct Transparent(#[from] pub std::io::Error);

#[derive(Error, Debug)]
#[error("failed")]
pub struct Both {
    #[source]
    #[from]
    pub inner: Inner,
}

fn describe_code(code: &u8, f: &mut fmt::Formatter) -> fmt::Result {
    write!(f, "code {code}")
}

fn describe_unit(f: &mut fmt::Formatter) -> fmt::Result {
    f.write_str("unit")
}

// `fmt = path` on a variant and on an enum.
#[derive(Error, Debug)]
pub enum VariantFmt {
    #[error(fmt = describe_code)]
    Code(u8),
    #[error("plain")]
    Plain,
    #[error(transparent)]
    Io(#[from] std::io::Error),
}

#[derive(Error, Debug)]
#[error(fmt = describe_unit)]
pub enum EnumFmt {
    First,
    Second,
}

// Every variant transparent: each has its display.
#[derive(Error, Debug)]
pub enum AllTransparent {
    #[error(transparent)]
    Io(std::io::Error),
    #[error(transparent)]
    Fmt(fmt::Error),
}

#[derive(Error, Debug)]
#[error("never")]
pub enum Never {}

// No variant and not the enum says how to display: no variant is missing
// a display attribute, and the user writes Display by hand.
#[derive(Error, Debug)]
pub enum HandwrittenDisplay {
    #[error(transparent)]
    Io(std::io::Error),
    Other,
}

impl fmt::Display for HandwrittenDisplay {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str("handwritten")
    }
}
