#[error("cannot open {path}: {source:?}")]
pub struct OpenError<T: Clone = u8> where T: Copy { path: String, #[from] source: std::io::Error, backtrace: Backtrace }
