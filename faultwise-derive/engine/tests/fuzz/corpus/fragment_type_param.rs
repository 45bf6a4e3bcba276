#[error("value {0}")]
pub struct G<T>(pub $(T));
