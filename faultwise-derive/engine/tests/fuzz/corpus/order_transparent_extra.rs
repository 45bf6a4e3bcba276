#[error(transparent)]
#[error(transparent extra)]
pub struct T(std::io::Error);
