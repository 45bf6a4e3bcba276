#[error("{} {x} {y:?}", $(.a + 1), x = $(.b), y = $($(.a) * 2))]
pub struct S { a: u8, b: u8 }
