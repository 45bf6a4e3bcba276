#[error("{0}")]
pub struct Sized<const N: i32 = -1, const M: bool = true, const C: char = 'x'>(pub [u8; 2]);
