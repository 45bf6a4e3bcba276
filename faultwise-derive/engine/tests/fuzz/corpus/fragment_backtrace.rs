#[error("bt")]
pub struct S { #[source] e: $(std::io::Error), bt: $(std::backtrace::Backtrace), o: $(Option<$(Backtrace)>) }
