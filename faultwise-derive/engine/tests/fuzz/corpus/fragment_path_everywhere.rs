#[error("{0}")]
pub struct S<T: $(Iterator<Item = $(u8)>) = $(u8)>($($(T)), $(fn($(T)) -> $(T)), $(<T as $(Trait)>::Out)) where for<$('a)> $(&'a T): $(Clone);
