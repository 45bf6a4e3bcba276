use faultwise::Error;

#[derive(Error, Debug)]
pub enum LoadError {
    #[error("cannot open {path}")]
    Open { path: std::path::PathBuf, source: std::io::Error },
    #[error("line {line}: {message}")]
    Parse { line: usize, message: String },
    #[error(transparent)]
    Other(#[from] std::fmt::Error),
}

fn main() {
    let err = LoadError::Open {
        path: "/etc/app.toml".into(),
        source: std::io::Error::from(std::io::ErrorKind::NotFound),
    };
    println!("{err}");                                   // cannot open /etc/app.toml
    println!("{:?}", std::error::Error::source(&err));   // Some(Kind(NotFound))
    let converted: LoadError = std::fmt::Error.into();   // via #[from]
    println!("{converted}");                             // an error occurred when formatting an argument
}
