// An item with several faults reports the first one only.
use faultwise::Error;

// The enum's own attribute is read before its variants'.
#[derive(Error, Debug)]
#[error()]
pub enum EnumFirst {
    #[source(skip)]
    Variant,
}

// Every field is read before the struct's format string is expanded.
#[derive(Error, Debug)]
#[error("{0}", x)]
pub struct FieldsFirst(u8, #[source = "x"] std::io::Error);

// Attribute errors come before every rule of use.
#[derive(Error, Debug)]
pub struct AttributeBeforeValidation {
    #[backtrace(skip)]
    #[error(transparent)]
    field: u8,
}

// A faulty attribute on a union is never read.
#[derive(Error)]
#[error()]
pub union NotRead {
    field: u8,
}
