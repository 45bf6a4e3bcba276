#[error("{0:>1$} {0:.1$} {:>1$} {0:1$.2$} {:.*} {0:>w$}", 2, w = .2)]
pub struct W(String, usize, usize);
