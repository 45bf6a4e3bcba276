// flags: --no-provide
// What a compiler without `provide` gets: no `provide` method, the
// conversion still captures, and the fields are read by `ReadBacktrace`.
#[derive(Error, Debug)]
#[error("read failed")]
struct ReadError<E> {
    #[from]
    source: E,
    backtrace: Backtrace,
}

#[derive(Error, Debug)]
enum LoadError {
    #[error("io")]
    Io(#[from] std::io::Error, #[backtrace] Option<Backtrace>),
    #[error("parse at {line}")]
    Parse { line: usize, #[backtrace] trace: Backtrace },
    #[error("empty")]
    Empty,
}
