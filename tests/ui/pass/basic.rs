// Everyday declarations: they must expand without errors or warnings.
#![deny(unused_qualifications)]

use faultwise::Error;
use std::path::PathBuf;

#[derive(Error, Debug)]
#[error("cannot open {path}")]
pub struct OpenError {
    pub path: PathBuf,
    pub source: std::io::Error,
}

#[derive(Error, Debug)]
pub enum AppError {
    #[error("config: {0}")]
    Config(String),
    #[error(transparent)]
    Io(#[from] std::io::Error),
    #[error("wrapped")]
    Other(#[source] Box<dyn std::error::Error + Send + Sync>),
    #[error("optional")]
    Maybe {
        #[source]
        cause: Option<OpenError>,
    },
}

#[derive(Error, Debug)]
#[error("generic {0}")]
pub struct Generic<T: std::fmt::Debug>(pub T);
