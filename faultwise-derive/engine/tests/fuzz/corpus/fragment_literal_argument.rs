#[error("x")]
pub struct S { b: B<$(1)>, c: [u8; $(4)], d: B<{ $(2) }> }
