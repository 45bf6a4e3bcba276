#[error("{name:>width$.prec$} {name:width$} {0:>1$}")]
pub struct N { name: String, width: usize, prec: usize }
