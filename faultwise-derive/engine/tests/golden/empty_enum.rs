// An enum without variants matches on the dereferenced `self`.
#[derive(Error, Debug)]
enum Never {}
