// Each item breaks two rules; only the first in checking order is reported.
// Where a marker is written twice, the second has inner blanks so that the
// covered text tells the two apart.
use faultwise::Error;

// Container rules before field rules.
#[derive(Error, Debug)]
#[error("failed")]
#[source]
pub struct ContainerFirst(#[from] std::io::Error, #[from] std::fmt::Error);

// The pass over all fields before each field's own rules.
#[derive(Error, Debug)]
#[error("failed")]
pub struct FieldsFirst {
    #[error("path")]
    path: String,
    #[error(transparent)]
    io: std::io::Error,
}

// A variant's own rules before the missing display attribute.
#[derive(Error, Debug)]
pub enum VariantFirst {
    #[error("fine")]
    Fine,
    Broken(#[from] std::io::Error, #[ from ] std::fmt::Error),
}

// Duplicates in the pass before the from/source rule after it.
#[derive(Error, Debug)]
#[error("failed")]
pub struct DuplicateFirst {
    #[from]
    io: std::io::Error,
    #[source]
    fmt: std::fmt::Error,
    #[ source ]
    other: std::fmt::Error,
}

// The from/source rule before the field count.
#[derive(Error, Debug)]
#[error("failed")]
pub struct FromSourceFirst(#[from] std::io::Error, #[source] std::fmt::Error, u8);

// The field count before the lifetime rule.
#[derive(Error, Debug)]
#[error("failed")]
pub struct CountFirst<'a>(#[from] &'a std::io::Error, u8);
