//! Runs the compilers in parallel within cargo's `-j`: the client side of the
//! jobserver that cargo hands its build scripts through `CARGO_MAKEFLAGS`.
//!
//! The protocol is GNU make's: a pipe (inherited file descriptors, `R,W`) or a
//! named fifo (`fifo:PATH`) holds one byte per free job slot. The script owns
//! one implicit slot; each further compiler needs a byte read from the pipe,
//! and the same byte goes back when the compiler is done. Without a jobserver
//! (or on Windows, where it is a semaphore) the limit alone decides.

use std::cell::Cell;
use std::fs::File;
use std::io::{self, Read, Write};
use std::process::{Child, Command, ExitStatus, Stdio};
use std::thread::{self, JoinHandle};
use std::time::Duration;

use crate::text::{number, split_once, words};

/// Compared and printed by the tests only: derived traits cost the build
/// script compile time.
#[cfg_attr(test, derive(Debug, PartialEq))]
pub enum Auth {
    Fifo(String),
    Fds(i32, i32),
}

/// The jobserver named in a `MAKEFLAGS`-style value: the last
/// `--jobserver-auth=` (or the older `--jobserver-fds=`) wins, as in make.
pub fn parse_makeflags(flags: &str) -> Option<Auth> {
    let mut value = None;
    for word in &words(flags) {
        if let Some(auth) = word.strip_prefix("--jobserver-auth=") {
            value = Some(auth.to_string());
        } else if let Some(auth) = word.strip_prefix("--jobserver-fds=") {
            value = Some(auth.to_string());
        }
    }
    let value = value?;
    if let Some(path) = value.strip_prefix("fifo:") {
        return Some(Auth::Fifo(path.to_string()));
    }
    let (read, write) = split_once(&value, b',')?;
    Some(Auth::Fds(descriptor(read)?, descriptor(write)?))
}

/// A file descriptor number; a negative one is refused here rather than by
/// [`check_pipe`].
fn descriptor(text: &str) -> Option<i32> {
    i32::try_from(number(text)?).ok()
}

pub struct Client {
    read: File,
    write: File,
    /// `read` is this client's own non-blocking description of the pipe, so
    /// that asking for a slot never waits.
    own_reader: bool,
    /// The slot this script runs in was lent to the build and is not back:
    /// the next byte read repays it (see [`Client::lend_own_slot`]).
    owed: Cell<bool>,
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
                Auth::Fds(read, _) => {
                    let mut path = String::from("/proc/self/fd/");
                    path.push_str(&read.to_string());
                    path
                }
            };
            if let Ok(read) = File::options().read(true).custom_flags(O_NONBLOCK).open(path.as_str()) {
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
                read: File::options().read(true).write(true).open(path.as_str())?,
                write: File::options().write(true).open(path.as_str())?,
                own_reader: false,
                owed: Cell::new(false),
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
        Ok(Client {
            read: borrow(read).try_clone()?,
            write: borrow(write).try_clone()?,
            own_reader: false,
            owed: Cell::new(false),
        })
    }

    #[cfg(not(unix))]
    fn inherited(_read: i32, _write: i32) -> io::Result<Client> {
        // File-descriptor jobservers exist only on Unix.
        Err(io::ErrorKind::Unsupported.into())
    }

    /// Takes one slot if one is free now. A blocking reader cannot be asked
    /// that, so on the first ask a thread starts waiting on the pipe (in
    /// `waiter`), and later asks look whether it got a byte.
    fn try_acquire(&self, waiter: &mut Option<JoinHandle<io::Result<Option<u8>>>>) -> io::Result<Option<u8>> {
        if self.own_reader {
            return read_byte(&self.read, false);
        }
        match waiter.take() {
            Some(thread) if thread.is_finished() => thread.join().unwrap_or(Ok(None)),
            Some(thread) => {
                *waiter = Some(thread);
                Ok(None)
            }
            None => {
                let read = self.read.try_clone()?;
                *waiter = Some(thread::spawn(move || read_byte(&read, true)));
                Ok(None)
            }
        }
    }

    /// Ends a wait for a slot nobody needs now. A blocking read cannot be
    /// interrupted, so the waiter is lent one byte, and what it reads stands
    /// for the loan: the pipe then holds exactly what it held before,
    /// whichever byte the waiter got.
    fn retire(&self, waiter: Option<JoinHandle<io::Result<Option<u8>>>>) {
        let Some(thread) = waiter else { return };
        if thread.is_finished() {
            if let Ok(Ok(Some(token))) = thread.join() {
                self.release(token);
            }
        } else {
            self.release(b'+');
            let _ = thread.join();
        }
    }

    /// The slots free now, up to `most`, taken without waiting for any to come
    /// free: a slot that is taken now is one no other unit of the build was
    /// waiting for. A blocking reader's thread gets a free byte at once, so
    /// it is given one poll to get each.
    pub fn take_free(&self, most: usize) -> Vec<u8> {
        let mut tokens = Vec::new();
        let mut waiter = None;
        while tokens.len() < most {
            let mut got = self.try_acquire(&mut waiter);
            if !self.own_reader && matches!(got, Ok(None)) {
                thread::sleep(POLL);
                got = self.try_acquire(&mut waiter);
            }
            match got {
                Ok(Some(token)) => tokens.push(token),
                _ => break,
            }
        }
        self.retire(waiter);
        tokens
    }

    /// Like [`Client::take_free`], but when no slot is free now, looks again
    /// for up to `longest`: a small unit that is about to end (the bridge)
    /// gives its slot back within that, while a slot held by a long unit
    /// (syn, say) does not come free.
    pub fn take_free_within(&self, most: usize, longest: Duration) -> Vec<u8> {
        let mut tokens = Vec::new();
        // Counted in polls rather than timed: one type less to compile.
        let mut polls = longest.as_millis() / POLL.as_millis();
        let mut waiter = None;
        while most > 0 && tokens.is_empty() {
            match self.try_acquire(&mut waiter) {
                Ok(Some(token)) => tokens.push(token),
                Ok(None) if polls > 0 => {
                    polls -= 1;
                    thread::sleep(POLL);
                }
                _ => break,
            }
        }
        self.retire(waiter);
        if !tokens.is_empty() {
            for token in self.take_free(most - 1) {
                tokens.push(token);
            }
        }
        tokens
    }

    /// Lends the slot this script runs in to the build while every slot is
    /// busy, and waits up to `longest` for one to come free: a slot comes
    /// back only when cargo has nothing else it can start, so the units the
    /// engine would have kept waiting (syn, say) start first. Past
    /// `longest` the script goes on and repays the slot with the next byte
    /// it gets ([`Client::settle`]), so that a graph with much else to do
    /// delays the engine by no more than that. Whether the slot is back.
    pub fn lend_own_slot(&self, longest: Duration) -> bool {
        self.release(b'+');
        self.owed.set(true);
        // Counted in polls rather than timed: one type less to compile.
        let mut polls = longest.as_millis() / POLL.as_millis();
        let mut waiter = None;
        while self.owed.get() && polls > 0 {
            polls -= 1;
            // First a poll's time for a reader blocked on the pipe (cargo,
            // wanting a slot) to take the byte: if none does, it comes back.
            thread::sleep(POLL);
            match self.try_acquire(&mut waiter) {
                Ok(Some(_)) => self.owed.set(false),
                Ok(None) => {}
                Err(_) => break,
            }
        }
        self.retire(waiter);
        !self.owed.get()
    }

    /// Whether a slot lent by [`Client::lend_own_slot`] is still out (for the
    /// tests: the script repays it where it must).
    #[cfg(test)]
    pub fn owes(&self) -> bool {
        self.owed.get()
    }

    /// Repays a slot lent by [`Client::lend_own_slot`], waiting for it if
    /// need be: the jobserver then holds exactly what it held before.
    pub fn settle(&self) {
        let mut waiter = None;
        while self.owed.get() {
            match self.try_acquire(&mut waiter) {
                Ok(Some(_)) => self.owed.set(false),
                Ok(None) => thread::sleep(POLL),
                Err(_) => break,
            }
        }
        self.retire(waiter);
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
    if fd >= 0 {
        let mut path = String::from("/dev/fd/");
        path.push_str(&fd.to_string());
        if let Ok(meta) = std::fs::metadata(path.as_str()) {
            if meta.file_type().is_fifo() {
                return Ok(());
            }
        }
    }
    Err(io::ErrorKind::NotFound.into())
}

/// One byte from the pipe; `None` when none is there and `wait` is false. A
/// pipe that make (4.3 and later) made non-blocking is polled when waiting.
fn read_byte(mut pipe: &File, wait: bool) -> io::Result<Option<u8>> {
    let mut byte = [0u8];
    loop {
        match pipe.read(&mut byte) {
            Ok(1) => return Ok(Some(byte[0])),
            // The jobserver closed.
            Ok(_) => return Err(io::ErrorKind::UnexpectedEof.into()),
            Err(e) if e.kind() == io::ErrorKind::Interrupted => {}
            Err(e) if e.kind() == io::ErrorKind::WouldBlock && wait => thread::sleep(POLL),
            Err(e) if e.kind() == io::ErrorKind::WouldBlock => return Ok(None),
            Err(e) => return Err(e),
        }
    }
}

/// How often the running commands and a wanted slot are looked at. A compile
/// takes seconds, so this adds nothing noticeable, and polling needs no
/// thread per command.
const POLL: Duration = Duration::from_millis(2);

/// Runs `count` commands, at most `limit` at once and, with a jobserver, only
/// as many as it grants besides the implicit slot (`held`: slots taken
/// already, given back as commands end); `command(i)` makes the `i`th when
/// it is its turn. Their output goes where `command` sends it (a
/// file: a pipe nobody reads would fill and stall the command). The results
/// are in the order of the commands.
///
/// A callback rather than a slice of `Command`s, and one slot per command
/// rather than a list of the running ones: fewer element types for the std
/// code this script instantiates.
#[allow(clippy::needless_range_loop)] // indices, not an iterator adapter
pub fn run_commands(
    count: usize,
    limit: usize,
    client: Option<&Client>,
    held: Vec<u8>,
    command: &mut dyn FnMut(usize) -> Command,
) -> Vec<io::Result<ExitStatus>> {
    let limit = limit.max(1);
    // Each command's child while it runs, and its result once it ended.
    let mut children: Vec<Option<Child>> = Vec::with_capacity(count);
    let mut results: Vec<io::Result<ExitStatus>> = Vec::with_capacity(count);
    let mut tokens = held;
    let mut waiter = None;
    // A broken jobserver: go on with the slots held.
    let mut broken = false;
    let mut running = 0;
    let mut finished = 0;
    while finished < count {
        // Without a jobserver every slot up to the limit is free.
        let slots = if client.is_some() { 1 + tokens.len() } else { limit };
        while children.len() < count && running < limit.min(slots) {
            match command(children.len()).stdin(Stdio::null()).spawn() {
                Ok(child) => {
                    children.push(Some(child));
                    // Replaced when the child ends.
                    results.push(Err(io::ErrorKind::Other.into()));
                    running += 1;
                }
                Err(e) => {
                    children.push(None);
                    results.push(Err(e));
                    finished += 1;
                }
            }
        }
        let next = children.len();
        if let Some(client) = client {
            if client.owed.get() && !broken {
                // A slot lent to the build and not yet back: the next byte
                // repays it, before any is taken for a command.
                match client.try_acquire(&mut waiter) {
                    Ok(Some(_)) => client.owed.set(false),
                    Ok(None) => {}
                    Err(_) => broken = true,
                }
            } else if next < count && !broken && running < limit && running == slots {
                // Every slot held is busy and more commands wait: ask for one more.
                match client.try_acquire(&mut waiter) {
                    Ok(Some(token)) => {
                        tokens.push(token);
                        continue;
                    }
                    Ok(None) => {}
                    Err(_) => broken = true,
                }
            } else if next == count {
                // Once every command has started, slots beyond those running
                // go back at once.
                client.retire(waiter.take());
                while 1 + tokens.len() > running.max(1) {
                    let Some(token) = tokens.pop() else { break };
                    client.release(token);
                }
            }
        }

        let before = finished;
        for i in 0..next {
            let Some(child) = &mut children[i] else { continue };
            let status = match child.try_wait() {
                Ok(None) => continue,
                Ok(Some(status)) => Ok(status),
                Err(e) => Err(e),
            };
            children[i] = None;
            results[i] = status;
            running -= 1;
            finished += 1;
        }
        if finished == before && finished < count {
            thread::sleep(POLL);
        }
    }

    if let Some(client) = client {
        client.retire(waiter);
        for &token in &tokens {
            client.release(token);
        }
    }
    results
}
