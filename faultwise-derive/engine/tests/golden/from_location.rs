// A location field beside `#[from]`: the conversion is `#[track_caller]` and
// fills it with the caller's location, in a struct, in variants (one
// transparent) and beside a backtrace.
#[derive(Error, Debug)]
#[error("read failed at {location}")]
struct ReadError<E> {
    #[from]
    source: E,
    location: &'static Location<'static>,
}

#[derive(Error, Debug)]
enum LoadError {
    #[error(transparent)]
    Io(#[from] std::io::Error, &'static core::panic::Location<'static>),
    #[error("parse failed")]
    Parse {
        at: &'static Location<'static>,
        #[from]
        source: ParseError,
        backtrace: Backtrace,
    },
}
