#[error(fmt = $(crate::describe))]
pub enum E<T> {
    #[error("{0}")] A($(std::io::Error)),
    #[error(transparent)] B(#[from] $(Box<dyn std::error::Error + Send + Sync>)),
    C { #[source] s: $(Option<$(T)>), #[backtrace] b: $(std::backtrace::Backtrace) },
    D,
}
