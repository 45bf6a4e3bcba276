#[error("wrapped")]
pub struct OptSrc { #[source] inner: $(Option<std::io::Error>) }
