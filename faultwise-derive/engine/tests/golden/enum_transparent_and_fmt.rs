// A transparent variant beside variants that take over the enum's `fmt`.
#[derive(Error, Debug)]
#[error(fmt = describe)]
pub enum LoadError<E> {
    #[error(transparent)]
    Io(#[from] E),
    Parse { source: ParseFailure, backtrace: Backtrace },
    Empty,
}
