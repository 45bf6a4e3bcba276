#[error("{0}")]
pub struct S<T: $(std::fmt::Display) + $($(Send))>(T) where $(T): $(Sync);
