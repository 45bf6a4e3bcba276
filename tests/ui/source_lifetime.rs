use faultwise::Error;
use std::borrow::Cow;

#[derive(Error, Debug)]
#[error("inner")]
pub struct Inner;

#[derive(Error, Debug)]
#[error("failed")]
pub struct Reference<'a>(#[source] &'a Inner);

#[derive(Error, Debug)]
#[error("failed")]
pub struct Argument<'a>(#[source] Cow<'a, str>);

#[derive(Error, Debug)]
#[error("failed")]
pub struct Nested<'a>(#[source] Option<&'a Inner>);

// Without `#[source]` the from field is tested.
#[derive(Error, Debug)]
pub enum Converted<'a> {
    #[error("failed")]
    From(#[from] std::boxed::Box<Vec<&'a Inner>>),
}
