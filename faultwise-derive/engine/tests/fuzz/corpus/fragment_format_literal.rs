#[error($("literal {0} {}"), $(.0))]
pub struct S(u8);
