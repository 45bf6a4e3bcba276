#[error("{gen} {type} {r#async} {self_}")]
pub struct K { r#gen: String, r#type: u8, r#async: u8, self_: u8, #[source] r#try: std::io::Error }
