// Type errors in generated code point at the user's attribute or field,
// not at the derive.
use faultwise::Error;

#[derive(Error, Debug)]
#[error("conversion")]
pub struct NotAnErrorSource {
    #[from]
    source: String,
}

#[derive(Error, Debug)]
#[error("{bytes}")]
pub struct NotDisplayable {
    bytes: Vec<u8>,
}

#[derive(Error, Debug)]
#[error(transparent)]
pub struct TransparentOverNonError(u32);

#[derive(Error, Debug)]
pub enum Variants {
    #[error("io")]
    Io(#[source] std::fmt::Arguments<'static>),
}
