pub enum r#E {
    #[error("{r#gen:?} {yield}")] r#async { r#gen: u8, r#yield: u8 },
    #[error("{0}")] r#try(#[from] std::io::Error),
}
