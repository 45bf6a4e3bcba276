pub enum Jumps {
    #[error("{}", return |x| x)]
    Return,
    #[error("{}", break 'outer)]
    Break,
    #[error("{}", yield #[inline] 1)]
    Yield,
    #[error("{}", return || 1)]
    Closure,
    #[error("{}", break #[a] 'b)]
    Labelled,
}
