//! Runs the compilers in parallel within cargo's `-j`: the client side of the
//! jobserver that cargo hands its build scripts through `CARGO_MAKEFLAGS`.
//!
//! The protocol is GNU make's: a pipe (inherited file descriptors, `R,W`) or a
//! named fifo (`fifo:PATH`) holds one byte per free job slot. The script owns
//! one implicit slot; each further compiler needs a byte read from the pipe,
//! and the same byte goes back when the compiler is done. Without a jobserver
//! (or on Windows, where it is a semaphore) the limit alone decides.

use std::fs::File;
use std::io::{self, Read, Write};
use std::path::PathBuf;
use std::process::{Command, Output, Stdio};
use std::sync::atomic::{AtomicBool, Ordering};
use std::sync::mpsc;
use std::sync::Arc;
use std::thread;
use std::time::Duration;

#[derive(Debug, PartialEq)]
pub enum Auth {
    Fifo(PathBuf),
    Fds(i32, i32),
}

/// The jobserver named in a `MAKEFLAGS`-style value: the last
/// `--jobserver-auth=` (or the older `--jobserver-fds=`) wins, as in make.
pub fn parse_makeflags(flags: &str) -> Option<Auth> {
    let value = flags
        .split_whitespace()
        .filter_map(|word| word.strip_prefix("--jobserver-auth=").or_else(|| word.strip_prefix("--jobserver-fds=")))
        .next_back()?;
    if let Some(path) = value.strip_prefix("fifo:") {
        return Some(Auth::Fifo(PathBuf::from(path)));
    }
    let (read, write) = value.split_once(',')?;
    Some(Auth::Fds(read.parse().ok()?, write.parse().ok()?))
}

pub struct Client {
    read: File,
    write: File,
    /// `read` is this client's own non-blocking description of the pipe, so
    /// that a wait for a slot can be given up when it is no longer needed.
    own_reader: bool,
}

/// Linux's `O_NONBLOCK` (a few architectures number it differently).
#[cfg(target_os = "linux")]
const O_NONBLOCK: i32 =
    if cfg!(any(target_arch = "mips", target_arch = "mips64", target_arch = "mips32r6", target_arch = "mips64r6")) {
        0x80
    } else if cfg!(target_arch = "sparc64") {
        0x4000
    } else {
        0o4000
    };

impl Client {
    /// The jobserver cargo passed to this build script, if it passed one that
    /// can be used.
    pub fn from_env() -> Option<Client> {
        let flags = std::env::var("CARGO_MAKEFLAGS").ok()?;
        Client::open(&parse_makeflags(&flags)?).ok()
    }

    /// On Linux the pipe is opened again (a fifo by its path, inherited
    /// descriptors through `/proc/self/fd`) as a non-blocking reader of
    /// this client's own; elsewhere, or when that fails, as
    /// [`Client::open_blocking`].
    pub fn open(auth: &Auth) -> io::Result<Client> {
        let mut client = Client::open_blocking(auth)?;
        #[cfg(target_os = "linux")]
        {
            use std::os::unix::fs::OpenOptionsExt;
            let path = match auth {
                Auth::Fifo(path) => path.clone(),
                Auth::Fds(read, _) => PathBuf::from(format!("/proc/self/fd/{read}")),
            };
            if let Ok(read) = File::options().read(true).custom_flags(O_NONBLOCK).open(path) {
                client.read = read;
                client.own_reader = true;
            }
        }
        Ok(client)
    }

    /// Reads through the descriptors as given (duplicated), blocking.
    pub fn open_blocking(auth: &Auth) -> io::Result<Client> {
        match auth {
            Auth::Fifo(path) => Ok(Client {
                read: File::options().read(true).write(true).open(path)?,
                write: File::options().write(true).open(path)?,
                own_reader: false,
            }),
            Auth::Fds(read, write) => Client::inherited(*read, *write),
        }
    }

    #[cfg(unix)]
    fn inherited(read: i32, write: i32) -> io::Result<Client> {
        use std::os::unix::io::FromRawFd;
        check_pipe(read)?;
        check_pipe(write)?;
        // Duplicates, so that dropping the client leaves the inherited
        // descriptors open for the compilers and for cargo.
        // SAFETY: both descriptors were just checked to be open pipes, and the
        // borrowed files are forgotten rather than closed.
        let borrow = |fd| std::mem::ManuallyDrop::new(unsafe { File::from_raw_fd(fd) });
        Ok(Client { read: borrow(read).try_clone()?, write: borrow(write).try_clone()?, own_reader: false })
    }

    #[cfg(not(unix))]
    fn inherited(_read: i32, _write: i32) -> io::Result<Client> {
        Err(io::Error::new(io::ErrorKind::Unsupported, "file-descriptor jobservers exist only on Unix"))
    }

    /// Takes one slot, waiting until one is free; `None` once `cancel` is set
    /// while waiting on a non-blocking pipe.
    fn acquire(&self, cancel: &AtomicBool) -> io::Result<Option<u8>> {
        let mut byte = [0u8];
        loop {
            match (&self.read).read(&mut byte) {
                Ok(1) => return Ok(Some(byte[0])),
                Ok(_) => return Err(io::Error::new(io::ErrorKind::UnexpectedEof, "the jobserver closed")),
                Err(e) if e.kind() == io::ErrorKind::Interrupted => {}
                // Our own reader, or a pipe that make (4.3 and later) made
                // non-blocking: poll.
                Err(e) if e.kind() == io::ErrorKind::WouldBlock => {
                    if cancel.load(Ordering::Relaxed) {
                        return Ok(None);
                    }
                    thread::sleep(Duration::from_millis(5));
                }
                Err(e) => return Err(e),
            }
        }
    }

    fn release(&self, token: u8) {
        // A slot that cannot be given back is lost to this build only.
        let _ = (&self.write).write_all(&[token]);
    }
}

/// The numbers come from the environment: use them only if they are open
/// pipes of this process (a stale CARGO_MAKEFLAGS names others).
#[cfg(unix)]
fn check_pipe(fd: i32) -> io::Result<()> {
    use std::os::unix::fs::FileTypeExt;
    let pipe = fd >= 0 && std::fs::metadata(format!("/dev/fd/{fd}")).is_ok_and(|m| m.file_type().is_fifo());
    if pipe {
        Ok(())
    } else {
        Err(io::Error::new(io::ErrorKind::NotFound, format!("jobserver fd {fd} is not an open pipe")))
    }
}

enum Event {
    Token(io::Result<Option<u8>>),
    Done(usize, io::Result<Output>),
}

/// Runs every command with its output captured, at most `limit` at once and,
/// with a jobserver, only as many as it grants besides the implicit slot.
/// The results are in the order of `commands`.
pub fn run_commands(commands: Vec<Command>, limit: usize, client: Option<Arc<Client>>) -> Vec<io::Result<Output>> {
    let total = commands.len();
    let limit = limit.max(1);
    let (events, inbox) = mpsc::channel::<Event>();

    // Reading a slot blocks, so a helper thread reads one byte per request
    // while the compilers that have started run on.
    let cancel = Arc::new(AtomicBool::new(false));
    let mut requests = client.as_ref().map(|client| {
        let (request, wanted) = mpsc::channel::<()>();
        let client = Arc::clone(client);
        let events = events.clone();
        let cancel = Arc::clone(&cancel);
        thread::spawn(move || {
            while wanted.recv().is_ok() {
                if events.send(Event::Token(client.acquire(&cancel))).is_err() {
                    break;
                }
            }
        });
        request
    });

    let mut results: Vec<Option<io::Result<Output>>> = (0..total).map(|_| None).collect();
    let mut pending = commands.into_iter().enumerate();
    let mut waiting = total;
    let mut running = 0;
    let mut tokens: Vec<u8> = Vec::new();
    let mut asked = false; // a request the helper has not answered
    let mut next = pending.next();
    while waiting > 0 {
        // Without a jobserver every slot up to the limit is free.
        let slots = if client.is_some() { 1 + tokens.len() } else { limit };
        while running < limit.min(slots) {
            let Some((index, mut command)) = next.take() else { break };
            next = pending.next();
            let child = command.stdin(Stdio::null()).stdout(Stdio::piped()).stderr(Stdio::piped()).spawn();
            match child {
                Ok(child) => {
                    running += 1;
                    let events = events.clone();
                    thread::spawn(move || {
                        let _ = events.send(Event::Done(index, child.wait_with_output()));
                    });
                }
                Err(e) => {
                    results[index] = Some(Err(e));
                    waiting -= 1;
                }
            }
        }
        if let Some(request) = &requests {
            // Every slot held is busy and more commands wait: ask for one more.
            let held = 1 + tokens.len();
            if next.is_some() && !asked && running < limit && running == held {
                asked = request.send(()).is_ok();
            }
        }
        if waiting == 0 {
            break;
        }
        match inbox.recv().expect("a sender lives while commands run") {
            Event::Token(token) => {
                asked = false;
                match (token, &client) {
                    (Ok(Some(token)), Some(client)) if next.is_none() => client.release(token),
                    (Ok(Some(token)), _) => tokens.push(token),
                    // A broken jobserver: go on with the slots held.
                    (Ok(None) | Err(_), _) => drop(requests.take()),
                }
            }
            Event::Done(index, output) => {
                results[index] = Some(output);
                waiting -= 1;
                running -= 1;
                // Once every command has started, slots beyond those running
                // go back at once.
                if let (Some(client), None) = (&client, &next) {
                    while 1 + tokens.len() > running {
                        let Some(token) = tokens.pop() else { break };
                        client.release(token);
                    }
                }
            }
        }
    }

    if let Some(client) = &client {
        for token in tokens.drain(..) {
            client.release(token);
        }
        // The helper may still be waiting for a slot nobody needs now. Its
        // own non-blocking reader gives up when told; a blocking read cannot
        // be interrupted, so it is lent one byte, and what it reads stands
        // for the loan: the pipe then holds exactly what it held before,
        // whichever byte the helper got.
        if asked {
            let lent = !client.own_reader;
            if lent {
                client.release(b'+');
            } else {
                cancel.store(true, Ordering::Relaxed);
            }
            while let Ok(event) = inbox.recv() {
                if let Event::Token(token) = event {
                    if let (Ok(Some(token)), false) = (token, lent) {
                        client.release(token);
                    }
                    break;
                }
            }
        }
    }
    results.into_iter().map(|r| r.expect("every command has a result")).collect()
}
