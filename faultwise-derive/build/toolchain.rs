//! Which compiler, archiver and C++ runtime build the engine, and the command
//! lines they get, for GNU-style drivers (g++, clang++, Apple's clang) and for
//! MSVC-style ones (`cl.exe`, `clang-cl`).
//!
//! Everything here is computed from a target description and a variable
//! lookup, never from the process environment directly, so a test can build
//! the command lines for any target on any machine.

use std::ffi::{OsStr, OsString};
use std::path::Path;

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
        self.triple.contains("-windows")
    }
}

/// The variables read for a setting `name`, most specific first, as the `cc`
/// crate reads them: `CXX_x86_64-unknown-linux-gnu`,
/// `CXX_x86_64_unknown_linux_gnu`, `HOST_CXX` (or `TARGET_CXX` when target
/// and host differ), `CXX`. The first one set wins.
pub fn var_names(name: &str, target: &Target) -> [String; 4] {
    let kind = if target.triple == target.host { "HOST" } else { "TARGET" };
    [
        format!("{name}_{}", target.triple),
        format!("{name}_{}", target.triple.replace('-', "_")),
        format!("{kind}_{name}"),
        name.to_string(),
    ]
}

/// Every setting the toolchain reads, for `cargo:rerun-if-env-changed`.
pub const SETTINGS: &[&str] = &["CXX", "CXXFLAGS", "AR", "CXXSTDLIB"];

/// A program and its arguments.
#[derive(Clone, Debug, PartialEq)]
pub struct CommandLine {
    pub program: String,
    pub args: Vec<OsString>,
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
            text.push_str(&arg.to_string_lossy());
        }
        text
    }
}

#[derive(Clone, Copy, Debug, PartialEq)]
pub enum Flavor {
    /// `-std=c++20 -c x.cpp -o x.o`, archived by `ar`.
    Gnu,
    /// `/std:c++20 /c x.cpp /Fox.obj`, archived by `lib.exe` or `llvm-lib`.
    Msvc,
}

#[derive(Debug)]
pub struct Toolchain {
    pub flavor: Flavor,
    /// The compiler with the arguments of a wrapper (`CXX='ccache g++'` runs
    /// `ccache` with `g++` first).
    pub compiler: CommandLine,
    /// Every compile's flags but the source and the object.
    pub flags: Vec<OsString>,
    pub archiver: CommandLine,
    /// The C++ runtime to link, if any.
    pub cxx_stdlib: Option<String>,
}

impl Toolchain {
    /// Chooses the tools for `target` from the settings `var` returns (a value
    /// for a name from [`var_names`]) and the engine's include directory.
    pub fn new(target: &Target, var: &dyn Fn(&str) -> Option<String>, include_dir: &Path) -> Toolchain {
        let setting = |name: &str| {
            let names = var_names(name, target);
            names.iter().find_map(|n| var(n))
        };
        let flavor = if target.is_msvc() { Flavor::Msvc } else { Flavor::Gnu };

        let default_cxx = if flavor == Flavor::Msvc { "cl.exe" } else { "c++" };
        let compiler = split_command(setting("CXX").as_deref(), default_cxx);
        // The compiler itself may follow a wrapper (`sccache clang-cl`).
        let mut clang_cl = program_stem(compiler.program.as_ref()).contains("clang-cl");
        for arg in &compiler.args {
            clang_cl |= program_stem(arg).contains("clang-cl");
        }

        let default_ar = match flavor {
            Flavor::Gnu => "ar",
            Flavor::Msvc if clang_cl => "llvm-lib",
            Flavor::Msvc => "lib.exe",
        };
        let archiver = split_command(setting("AR").as_deref(), default_ar);

        let opt = opt_flag(&target.opt_level);
        let mut flags: Vec<OsString> = Vec::new();
        let mut push = |arg: &str| flags.push(arg.into());
        match flavor {
            Flavor::Gnu => {
                push("-std=c++20");
                if !target.is_windows() {
                    push("-fPIC");
                }
                push("-fvisibility=hidden");
                // The assembler reads the compiler's output as it comes
                // instead of from a temporary file: 0.07-0.14 s off a clean
                // build (bench/NOTES.md).
                push("-pipe");
                push(opt);
                push("-DNDEBUG");
                push("-I");
            }
            Flavor::Msvc => {
                push("/nologo");
                push("/std:c++20");
                push("/EHsc");
                // Sources are UTF-8, as GCC and Clang read them; cl.exe would
                // read the system code page.
                push("/utf-8");
                // The C runtime must be the one the Rust side links.
                push(if target.crt_static { "/MT" } else { "/MD" });
                push(msvc_opt_flag(opt));
                push("/DNDEBUG");
                push("/I");
            }
        }
        flags.push(include_dir.as_os_str().to_owned());
        // The user's flags come after ours so that they win (CXXFLAGS=-O2, -g)...
        if let Some(user) = setting("CXXFLAGS") {
            for flag in user.split_whitespace() {
                flags.push(flag.into());
            }
        }
        // ...except link-time optimisation: its objects hold compiler IR that
        // rustc's linker cannot read, so the proc-macro would not link.
        match flavor {
            Flavor::Gnu => flags.push("-fno-lto".into()),
            Flavor::Msvc => {
                flags.push("/GL-".into());
                if clang_cl {
                    flags.push("-fno-lto".into());
                }
            }
        }

        let cxx_stdlib = match setting("CXXSTDLIB") {
            Some(name) => Some(name.trim().to_string()).filter(|n| !n.is_empty()),
            None => default_cxx_stdlib(target).map(str::to_string),
        };
        Toolchain { flavor, compiler, flags, archiver, cxx_stdlib }
    }

    /// Compiles `source` to `object`.
    pub fn compile(&self, source: &Path, object: &Path) -> CommandLine {
        let mut line = self.compiler.clone();
        for flag in &self.flags {
            line.args.push(flag.clone());
        }
        match self.flavor {
            Flavor::Gnu => {
                line.args.push("-c".into());
                line.args.push(source.into());
                line.args.push("-o".into());
                line.args.push(object.into());
            }
            Flavor::Msvc => {
                let mut out = OsString::from("/Fo");
                out.push(object);
                line.args.push("/c".into());
                line.args.push(source.into());
                line.args.push(out);
            }
        }
        line
    }

    /// Archives `objects` into `library` (a path named by [`Self::library_file`]).
    pub fn archive(&self, library: &Path, objects: &[impl AsRef<Path>]) -> CommandLine {
        let mut line = self.archiver.clone();
        if is_lib_exe(&self.archiver.program) {
            let mut out = OsString::from("/OUT:");
            out.push(library);
            line.args.push("/nologo".into());
            line.args.push(out);
        } else {
            line.args.push("crs".into());
            line.args.push(library.into());
        }
        for object in objects {
            line.args.push(object.as_ref().into());
        }
        line
    }

    /// The file name rustc looks for when told `static=NAME`.
    pub fn library_file(&self, name: &str) -> String {
        match self.flavor {
            Flavor::Gnu => format!("lib{name}.a"),
            Flavor::Msvc => format!("{name}.lib"),
        }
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
    let first = report.lines().find(|l| l.contains("error")).unwrap_or(report.trim());
    format!(
        "faultwise-derive needs a C++20 compiler (g++ 12, clang++ 14, MSVC 19.29 or later); \
         `{}` with the flags given does not compile C++20: {}\n\
         Choose another compiler with the CXX environment variable, for example CXX=clang++.",
        compiler.display(),
        first.trim()
    )
}

/// The engine's optimisation level. It runs once per derive, so both its
/// build time and its speed are felt: `-Og` costs g++ no more than `-O0` and
/// runs the expansion several times faster (`-O0` leaves every container
/// accessor a call); clang reads it as `-O1`, and MSVC has no such level, so
/// it gets `/Od`. Cargo gives proc-macros opt-level 0 unless a
/// `build-override` asks for more.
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
fn default_cxx_stdlib(target: &Target) -> Option<&'static str> {
    let triple = target.triple.as_str();
    if target.is_msvc() {
        None
    } else if ["apple", "freebsd", "openbsd"].iter().any(|os| triple.contains(os)) {
        Some("c++")
    } else if triple.contains("android") {
        Some("c++_shared")
    } else {
        Some("stdc++")
    }
}

/// A program with arguments: the whole value when it names a file (a path
/// with blanks), else split at blanks (`ccache g++`).
fn split_command(value: Option<&str>, default: &str) -> CommandLine {
    let value = value.map(str::trim).filter(|v| !v.is_empty()).unwrap_or(default);
    if Path::new(value).is_file() {
        return CommandLine { program: value.to_string(), args: Vec::new() };
    }
    let mut words = value.split_whitespace();
    let program = words.next().unwrap_or(default).to_string();
    let mut args = Vec::new();
    for word in words {
        args.push(word.into());
    }
    CommandLine { program, args }
}

fn program_stem(program: &OsStr) -> String {
    Path::new(program).file_stem().map(|s| s.to_string_lossy().to_ascii_lowercase()).unwrap_or_default()
}

/// `lib.exe` and `llvm-lib` take `/OUT:`; every other archiver is an `ar`.
fn is_lib_exe(program: &str) -> bool {
    matches!(program_stem(program.as_ref()).as_str(), "lib" | "llvm-lib")
}
