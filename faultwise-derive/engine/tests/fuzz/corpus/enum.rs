#[error(fmt = describe)]
pub enum LoadError<E> { #[error(transparent)] Io(#[from] E), #[error("{0} {x:>8.3} {}", .0, x = 1)] Parse(u8, Option<Backtrace>), Empty }
