// A generic struct with a `#[from]` source and a backtrace.
#[derive(Error, Debug)]
#[error("read failed")]
struct ReadError<E> {
    #[from]
    source: E,
    backtrace: Backtrace,
}
