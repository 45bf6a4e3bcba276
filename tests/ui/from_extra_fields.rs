use faultwise::Error;

#[derive(Error, Debug)]
#[error("failed")]
pub struct Extra {
    #[from]
    io: std::io::Error,
    path: String,
}

// The type alone does not make an `Option<Backtrace>` a backtrace field.
#[derive(Error, Debug)]
#[error("failed")]
pub struct OptionalBacktrace(#[from] std::io::Error, Option<std::backtrace::Backtrace>);

#[derive(Error, Debug)]
#[error("failed")]
pub struct Three(#[from] std::io::Error, #[backtrace] std::backtrace::Backtrace, u8);

// The backtrace field is the from field: no other field is allowed.
#[derive(Error, Debug)]
pub enum Kind {
    #[error("failed")]
    Failed(#[from] #[backtrace] std::io::Error, std::backtrace::Backtrace),
}
