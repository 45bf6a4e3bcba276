#[error("{0}")]
pub struct S<$('a), T: $('a)>(&$('a) str, $(&'a T));
