//! Which compiler, archiver and C++ runtime build the engine, and the command
//! lines they get, for GNU-style drivers (g++, clang++, Apple's clang) and for
//! MSVC-style ones (`cl.exe`, `clang-cl`).
//!
//! Everything here is computed from a target description and a variable
//! lookup, never from the process environment directly, so a test can build
//! the command lines for any target on any machine.
//!
//! Paths and arguments are plain `String`s, put together and searched by the
//! helpers of `text.rs`: this is compiled before anything else of the derive
//! can start, and each generic std call or element type costs that compile
//! time (`build.rs`'s header says how much, and how to re-measure it).

use std::path::Path;

use crate::text::{cat, contains, first_error, split_once, trim, words};

/// What the build script knows about what it builds for. A proc-macro is
/// built for the host, so cargo hands its build script the host as `TARGET`.
pub struct Target {
    pub triple: String,
    pub host: String,
    /// Cargo's `OPT_LEVEL` (`0`..`3`, `s`, `z`).
    pub opt_level: String,
    /// `crt-static` among the target features: the static C runtime.
    pub crt_static: bool,
}

impl Target {
    pub fn is_msvc(&self) -> bool {
        self.triple.ends_with("-msvc")
    }

    fn is_windows(&self) -> bool {
        contains(&self.triple, "-windows")
    }
}

/// The variables read for a setting `name`, most specific first, as the `cc`
/// crate reads them: `CXX_x86_64-unknown-linux-gnu`,
/// `CXX_x86_64_unknown_linux_gnu`, `HOST_CXX` (or `TARGET_CXX` when target
/// and host differ), `CXX`. The first one set wins.
pub fn var_names(name: &str, target: &Target) -> [String; 4] {
    let kind = if target.triple == target.host { "HOST" } else { "TARGET" };
    let mut underscored = String::new();
    for c in target.triple.chars() {
        underscored.push(if c == '-' { '_' } else { c });
    }
    [cat(&[name, "_", &target.triple]), cat(&[name, "_", &underscored]), cat(&[kind, "_", name]), name.to_string()]
}

/// Every setting the toolchain reads, for `cargo:rerun-if-env-changed`.
pub const SETTINGS: &[&str] = &["CXX", "CXXFLAGS", "AR", "CXXSTDLIB"];

/// A program and its arguments.
pub struct CommandLine {
    pub program: String,
    pub args: Vec<String>,
}

impl CommandLine {
    pub fn command(&self) -> std::process::Command {
        let mut command = std::process::Command::new(&self.program);
        command.args(&self.args);
        command
    }

    /// The command as one line, for messages and tests.
    pub fn display(&self) -> String {
        let mut text = self.program.clone();
        for arg in &self.args {
            text.push(' ');
            text.push_str(arg);
        }
        text
    }
}

pub enum Flavor {
    /// `-std=c++20 -c x.cpp -o x.o`, archived by `ar`.
    Gnu,
    /// `/std:c++20 /c x.cpp /Fox.obj`, archived by `lib.exe` or `llvm-lib`.
    Msvc,
}

pub struct Toolchain {
    pub flavor: Flavor,
    /// The compiler with the arguments of a wrapper (`CXX='ccache g++'` runs
    /// `ccache` with `g++` first).
    pub compiler: CommandLine,
    /// Every compile's flags but the source and the object.
    pub flags: Vec<String>,
    pub archiver: CommandLine,
    /// The C++ runtime to link, if any.
    pub cxx_stdlib: Option<String>,
    /// The target, for messages.
    pub triple: String,
    /// An ELF target, whose linkers take `-shared -z defs` (see [`Self::link_check`]).
    elf: bool,
}

/// The value of setting `name`: the first of its [`var_names`] that is set.
fn setting(name: &str, target: &Target, var: &dyn Fn(&str) -> Option<String>) -> Option<String> {
    for name in &var_names(name, target) {
        if let Some(value) = var(name) {
            return Some(value);
        }
    }
    None
}

impl Toolchain {
    /// Chooses the tools for `target` from the settings `var` returns (a value
    /// for a name from [`var_names`]) and the engine's include directory.
    pub fn new(target: &Target, var: &dyn Fn(&str) -> Option<String>, include_dir: &str) -> Toolchain {
        let flavor = if target.is_msvc() { Flavor::Msvc } else { Flavor::Gnu };

        let default_cxx = if matches!(flavor, Flavor::Msvc) { "cl.exe" } else { "c++" };
        let compiler = split_command(setting("CXX", target, var), default_cxx);
        // The compiler itself may follow a wrapper (`sccache clang-cl`).
        let mut clang_cl = contains(&program_stem(&compiler.program), "clang-cl");
        for arg in &compiler.args {
            clang_cl |= contains(&program_stem(arg), "clang-cl");
        }

        let default_ar = match flavor {
            Flavor::Gnu => "ar",
            Flavor::Msvc if clang_cl => "llvm-lib",
            Flavor::Msvc => "lib.exe",
        };
        let archiver = split_command(setting("AR", target, var), default_ar);

        let opt = opt_flag(&target.opt_level);
        let ours: &[&str] = match flavor {
            // The assembler reads the compiler's output as it comes (`-pipe`)
            // instead of from a temporary file: 0.07-0.14 s off a clean build;
            // re-measure: `bench/build_time.sh` with and without it. Windows
            // objects are not position-dependent.
            Flavor::Gnu if target.is_windows() => {
                &["-std=c++20", "-fvisibility=hidden", "-pipe", opt, "-DNDEBUG", "-I"]
            }
            Flavor::Gnu => &["-std=c++20", "-fPIC", "-fvisibility=hidden", "-pipe", opt, "-DNDEBUG", "-I"],
            // Sources are UTF-8, as GCC and Clang read them; cl.exe would read
            // the system code page. The C runtime must be the one the Rust
            // side links.
            Flavor::Msvc => &[
                "/nologo",
                "/std:c++20",
                "/EHsc",
                "/utf-8",
                if target.crt_static { "/MT" } else { "/MD" },
                msvc_opt_flag(opt),
                "/DNDEBUG",
                "/I",
            ],
        };
        let mut flags = Vec::new();
        for flag in ours {
            flags.push(flag.to_string());
        }
        flags.push(include_dir.to_string());
        // The user's flags come after ours so that they win (CXXFLAGS=-O2, -g)...
        if let Some(user) = setting("CXXFLAGS", target, var) {
            for flag in &words(&user) {
                flags.push(flag.clone());
            }
        }
        // ...except link-time optimisation: its objects hold compiler IR that
        // rustc's linker cannot read, so the proc-macro would not link.
        match flavor {
            Flavor::Gnu => flags.push("-fno-lto".to_string()),
            Flavor::Msvc => {
                flags.push("/GL-".to_string());
                if clang_cl {
                    flags.push("-fno-lto".to_string());
                }
            }
        }

        let cxx_stdlib = match setting("CXXSTDLIB", target, var) {
            Some(name) if trim(&name).is_empty() => None,
            Some(name) => Some(trim(&name).to_string()),
            None => match stdlib_in_flags(&flags) {
                Some(name) => Some(name),
                None => default_cxx_stdlib(target),
            },
        };
        let elf = !target.is_windows() && !contains(&target.triple, "apple");
        Toolchain { flavor, compiler, flags, archiver, cxx_stdlib, triple: target.triple.clone(), elf }
    }

    /// Compiles `source` to `object`.
    pub fn compile(&self, source: &str, object: &str) -> CommandLine {
        let mut line = copy(&self.compiler);
        for flag in &self.flags {
            line.args.push(flag.clone());
        }
        match self.flavor {
            Flavor::Gnu => {
                line.args.push("-c".to_string());
                line.args.push(source.to_string());
                line.args.push("-o".to_string());
                line.args.push(object.to_string());
            }
            Flavor::Msvc => {
                line.args.push("/c".to_string());
                line.args.push(source.to_string());
                line.args.push(cat(&["/Fo", object]));
            }
        }
        line
    }

    /// Archives `objects` into `library` (a path named by [`Self::library_file`]).
    pub fn archive(&self, library: &str, objects: &[String]) -> CommandLine {
        let mut line = copy(&self.archiver);
        if is_lib_exe(&self.archiver.program) {
            line.args.push("/nologo".to_string());
            line.args.push(cat(&["/OUT:", library]));
        } else {
            line.args.push("crs".to_string());
            line.args.push(library.to_string());
        }
        for object in objects {
            line.args.push(object.clone());
        }
        line
    }

    /// The file name rustc looks for when told `static=NAME`.
    pub fn library_file(&self, name: &str) -> String {
        match self.flavor {
            Flavor::Gnu => cat(&["lib", name, ".a"]),
            Flavor::Msvc => cat(&[name, ".lib"]),
        }
    }

    /// A shared library linked as rustc links the proc-macro, by `linker`
    /// (cargo's `RUSTC_LINKER`, else `cc`), from the archive `lib_name` in
    /// `lib_dir` and the C++ runtime, needing `symbols` (the entry points) and
    /// with every symbol resolved: it fails, as the proc-macro would, when the
    /// archive is for another target or needs another runtime. `None` where
    /// this cannot be asked as plainly: MSVC, Apple and Windows linkers, or a
    /// linker that is not a C compiler driver.
    pub fn link_check(
        &self,
        linker: Option<&str>,
        lib_dir: &str,
        lib_name: &str,
        symbols: &[&str],
        output: &str,
    ) -> Option<CommandLine> {
        if matches!(self.flavor, Flavor::Msvc) || !self.elf {
            return None;
        }
        let linker = match linker {
            Some(linker) => split_command(Some(linker.to_string()), "cc"),
            None => split_command(None, "cc"),
        };
        let driver = program_stem(&linker.program);
        if !driver.ends_with("cc") && !contains(&driver, "gcc") && !contains(&driver, "clang") {
            return None;
        }
        let mut line = linker;
        for arg in &["-shared", "-Wl,-z,defs", "-o", output, "-L", lib_dir] {
            line.args.push(arg.to_string());
        }
        for symbol in symbols {
            line.args.push(cat(&["-Wl,-u,", symbol]));
        }
        line.args.push(cat(&["-l", lib_name]));
        if let Some(stdlib) = &self.cxx_stdlib {
            line.args.push(cat(&["-l", stdlib]));
        }
        Some(line)
    }

    pub fn object_extension(&self) -> &'static str {
        match self.flavor {
            Flavor::Gnu => "o",
            Flavor::Msvc => "obj",
        }
    }
}

/// Compiled before the engine, with the engine's flags, so that a compiler
/// without C++20 gets one plain message instead of a page of errors from the
/// engine's sources. MSVC keeps `__cplusplus` at 199711 unless asked, so its
/// `_MSVC_LANG` decides there.
pub const CXX20_PROBE: &str = "\
// Generated by faultwise-derive's build script: does the compiler take C++20?
#if defined(_MSVC_LANG)
#define FAULTWISE_CXX_LEVEL _MSVC_LANG
#else
#define FAULTWISE_CXX_LEVEL __cplusplus
#endif
#if FAULTWISE_CXX_LEVEL < 202002L
#error \"faultwise needs C++20\"
#endif
template <class T> concept faultwise_any = true;
consteval int faultwise_probe() { return 0; }
";

/// What to tell a user whose compiler failed the C++20 probe.
pub fn cxx20_missing(compiler: &CommandLine, report: &str) -> String {
    let first = match first_error(report) {
        Some(line) => line,
        None => trim(report),
    };
    cat(&[
        "faultwise-derive needs a C++20 compiler (g++ 12, clang++ 14, MSVC 19.29 or later); `",
        &compiler.display(),
        "` with the flags given does not compile C++20: ",
        trim(first),
        "\nChoose another compiler with the CXX environment variable, for example CXX=clang++.",
    ])
}

/// What to tell a user whose archive failed [`Toolchain::link_check`]: what
/// was used, the linker's first complaint, and what to set.
pub fn link_failed(toolchain: &Toolchain, report: &str) -> String {
    // The linker's first lines name the symbol or file; its last only says it failed.
    let mut first = String::new();
    let mut rest = trim(report);
    for _ in 0..4 {
        let (line, next) = match split_once(rest, b'\n') {
            Some(parts) => parts,
            None => (rest, ""),
        };
        first.push_str("\n    ");
        first.push_str(trim(line));
        rest = next;
        if rest.is_empty() {
            break;
        }
    }
    let stdlib = match &toolchain.cxx_stdlib {
        Some(name) => cat(&["`", name, "`"]),
        None => "none".to_string(),
    };
    cat(&[
        "the C++ engine was built but does not link into the proc-macro:",
        &first,
        "\nIt was compiled by `",
        &toolchain.compiler.display(),
        "` for the target ",
        &toolchain.triple,
        " (a proc-macro runs inside rustc, so this is the host), with the C++ runtime ",
        &stdlib,
        ".\nSet CXX (or HOST_CXX) to a C++ compiler that builds for ",
        &toolchain.triple,
        ", and CXXSTDLIB to the runtime its objects need (`c++` for libc++, `stdc++` for libstdc++).",
    ])
}

/// What to tell a user when the C++ compiler cannot be started.
pub fn no_compiler(compiler: &CommandLine, error: &str) -> String {
    cat(&[
        "faultwise-derive needs a C++20 compiler to build its engine, and `",
        &compiler.program,
        "` cannot be run: ",
        error,
        "\nInstall one (a C compiler alone, such as the gcc of the rust:slim images, is not enough):\n",
        "  Debian, Ubuntu:  apt-get install g++\n",
        "  Fedora:          dnf install gcc-c++\n",
        "  Alpine:          apk add g++\n",
        "  macOS:           xcode-select --install\n",
        "  Windows:         Visual Studio Build Tools, workload \"Desktop development with C++\"\n",
        "or name one with the CXX environment variable, for example CXX=clang++.",
    ])
}

/// The engine's optimisation level. It runs once per derive, so both its
/// build time and its speed are felt: `-Og` costs g++ no more than `-O0` and
/// runs the expansion several times faster (`-O0` leaves every container
/// accessor a call); clang reads it as `-O1`, and MSVC has no such level, so
/// it gets `/Od`. Cargo gives proc-macros opt-level 0 unless a
/// `build-override` asks for more. Re-measure: `bench/engine_units.sh 1`
/// with and without `CXXFLAGS=-O0` (the user's flags win), and the engine's
/// Google Benchmark (`engine/bench/`) built both ways.
fn opt_flag(opt_level: &str) -> &'static str {
    match opt_level {
        "1" => "-O1",
        "2" | "3" => "-O2",
        "s" | "z" => "-Os",
        _ => "-Og",
    }
}

/// `opt_flag` in `cl.exe`'s words.
fn msvc_opt_flag(gnu: &str) -> &'static str {
    match gnu {
        "-Og" => "/Od",
        "-O1" | "-Os" => "/O1",
        _ => "/O2",
    }
}

/// The C++ runtime a platform's compilers link by default; MSVC's objects name
/// theirs themselves.
fn default_cxx_stdlib(target: &Target) -> Option<String> {
    let triple = &target.triple;
    let name = if target.is_msvc() {
        return None;
    } else if contains(triple, "apple") || contains(triple, "freebsd") || contains(triple, "openbsd") {
        "c++"
    } else if contains(triple, "android") {
        "c++_shared"
    } else {
        "stdc++"
    };
    Some(name.to_string())
}

/// The runtime the flags choose, as `cc` reads them: the last `-stdlib=libNAME`
/// means `NAME` (`-stdlib=libc++` links `c++`).
fn stdlib_in_flags(flags: &[String]) -> Option<String> {
    let mut found = None;
    for flag in flags {
        if let Some(name) = flag.strip_prefix("-stdlib=") {
            found = Some(match name.strip_prefix("lib") {
                Some(stem) => stem.to_string(),
                None => name.to_string(),
            });
        }
    }
    found
}

/// A program with arguments: the whole value when it names a file (a path
/// with blanks), else split at blanks (`ccache g++`).
fn split_command(value: Option<String>, default: &str) -> CommandLine {
    let value = match &value {
        Some(value) if !trim(value).is_empty() => trim(value),
        _ => default,
    };
    if Path::new(value).is_file() {
        return CommandLine { program: value.to_string(), args: Vec::new() };
    }
    let mut line = CommandLine { program: String::new(), args: Vec::new() };
    for word in &words(value) {
        if line.program.is_empty() {
            line.program = word.clone();
        } else {
            line.args.push(word.clone());
        }
    }
    if line.program.is_empty() {
        line.program = default.to_string();
    }
    line
}

/// `line.clone()`, by a loop already instantiated rather than `Clone`'s.
fn copy(line: &CommandLine) -> CommandLine {
    let mut copy = CommandLine { program: line.program.clone(), args: Vec::new() };
    for arg in &line.args {
        copy.args.push(arg.clone());
    }
    copy
}

fn program_stem(program: &str) -> String {
    match Path::new(program).file_stem() {
        Some(stem) => stem.to_string_lossy().to_ascii_lowercase(),
        None => String::new(),
    }
}

/// `lib.exe` and `llvm-lib` take `/OUT:`; every other archiver is an `ar`.
fn is_lib_exe(program: &str) -> bool {
    matches!(program_stem(program).as_str(), "lib" | "llvm-lib")
}
