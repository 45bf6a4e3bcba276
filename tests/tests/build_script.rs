//! The derive's build script: the command lines it builds for each kind of
//! target, checked as text and, where this machine has the tools (`clang-cl`,
//! `llvm-lib`, g++, clang++ with libc++), by running them; its jobserver
//! client against a real fifo; and, through cargo, what a user sees when the
//! toolchain is missing or the engine does not compile.

#[allow(dead_code)]
#[path = "../../faultwise-derive/build/jobserver.rs"]
mod jobserver;
#[allow(dead_code)]
#[path = "../../faultwise-derive/build/text.rs"]
mod text;
#[allow(dead_code)]
#[path = "../../faultwise-derive/build/toolchain.rs"]
mod toolchain;

use std::collections::HashMap;
use std::fs;
use std::io::{Read, Write};
use std::path::{Path, PathBuf};
use std::process::Command;
use std::time::{Duration, Instant};

use jobserver::{parse_makeflags, run_commands, Auth, Client};
use toolchain::{CommandLine, Target, Toolchain, CXX20_PROBE};

fn target(triple: &str) -> Target {
    Target { triple: triple.into(), host: triple.into(), opt_level: "0".into(), crt_static: false }
}

/// Environment variables set for one case.
type Vars<'a> = &'a [(&'a str, &'a str)];

fn toolchain_with(target: &Target, vars: Vars) -> Toolchain {
    let vars: HashMap<String, String> = vars.iter().map(|(k, v)| (k.to_string(), v.to_string())).collect();
    Toolchain::new(target, &|name| vars.get(name).cloned(), "/src")
}

fn compile_line(target: &Target, vars: Vars) -> String {
    toolchain_with(target, vars).compile("u.cpp", "u.obj").display()
}

fn archive_line(target: &Target, vars: Vars) -> String {
    toolchain_with(target, vars).archive("out/engine.lib", &["a.o".into(), "b.o".into()]).display()
}

#[test]
fn command_lines_per_target() {
    let linux = target("x86_64-unknown-linux-gnu");
    let mac = target("aarch64-apple-darwin");
    let msvc = target("x86_64-pc-windows-msvc");
    let msvc_static = Target { crt_static: true, ..target("x86_64-pc-windows-msvc") };
    let linux_o2 = Target { opt_level: "3".into(), ..target("x86_64-unknown-linux-gnu") };
    let cases: &[(&Target, Vars, &str)] = &[
        (&linux, &[], "c++ -std=c++20 -fPIC -fvisibility=hidden -pipe -Og -DNDEBUG -I /src -fno-lto -c u.cpp -o u.obj"),
        (
            &linux_o2,
            &[("CXXFLAGS", "-g -flto")],
            "c++ -std=c++20 -fPIC -fvisibility=hidden -pipe -O2 -DNDEBUG -I /src -g -flto -fno-lto -c u.cpp -o u.obj",
        ),
        (&mac, &[], "c++ -std=c++20 -fPIC -fvisibility=hidden -pipe -Og -DNDEBUG -I /src -fno-lto -c u.cpp -o u.obj"),
        (
            &target("x86_64-pc-windows-gnu"),
            &[],
            "c++ -std=c++20 -fvisibility=hidden -pipe -Og -DNDEBUG -I /src -fno-lto -c u.cpp -o u.obj",
        ),
        (&msvc, &[], "cl.exe /nologo /std:c++20 /EHsc /utf-8 /MD /Od /DNDEBUG /I /src /GL- /c u.cpp /Fou.obj"),
        (&msvc_static, &[], "cl.exe /nologo /std:c++20 /EHsc /utf-8 /MT /Od /DNDEBUG /I /src /GL- /c u.cpp /Fou.obj"),
        (
            &msvc,
            &[("CXX", "clang-cl"), ("CXXFLAGS", "/Zi")],
            "clang-cl /nologo /std:c++20 /EHsc /utf-8 /MD /Od /DNDEBUG /I /src /Zi /GL- -fno-lto /c u.cpp /Fou.obj",
        ),
        // A wrapper runs the compiler.
        (
            &linux,
            &[("CXX", "ccache g++")],
            "ccache g++ -std=c++20 -fPIC -fvisibility=hidden -pipe -Og -DNDEBUG -I /src -fno-lto -c u.cpp -o u.obj",
        ),
    ];
    for (target, vars, expected) in cases {
        assert_eq!(compile_line(target, vars), *expected, "{} with {vars:?}", target.triple);
    }

    let archives: &[(&Target, Vars, &str)] = &[
        (&linux, &[], "ar crs out/engine.lib a.o b.o"),
        (&mac, &[("AR", "llvm-ar")], "llvm-ar crs out/engine.lib a.o b.o"),
        (&msvc, &[], "lib.exe /nologo /OUT:out/engine.lib a.o b.o"),
        (&msvc, &[("CXX", "C:/llvm/bin/clang-cl.exe")], "llvm-lib /nologo /OUT:out/engine.lib a.o b.o"),
        (&msvc, &[("CXX", "sccache clang-cl")], "llvm-lib /nologo /OUT:out/engine.lib a.o b.o"),
        (&msvc, &[("AR", "llvm-ar")], "llvm-ar crs out/engine.lib a.o b.o"),
    ];
    for (target, vars, expected) in archives {
        assert_eq!(archive_line(target, vars), *expected, "{} with {vars:?}", target.triple);
    }

    let files = [(&linux, "libfw.a", "o"), (&mac, "libfw.a", "o"), (&msvc, "fw.lib", "obj")];
    for (target, library, object) in files {
        let toolchain = toolchain_with(target, &[]);
        assert_eq!((toolchain.library_file("fw").as_str(), toolchain.object_extension()), (library, object));
    }
}

#[test]
fn cxx_runtime_follows_the_platform_unless_cxxstdlib_says() {
    let cases: &[(&str, Vars, Option<&str>)] = &[
        ("x86_64-unknown-linux-gnu", &[], Some("stdc++")),
        ("aarch64-apple-darwin", &[], Some("c++")),
        ("x86_64-unknown-freebsd", &[], Some("c++")),
        ("aarch64-linux-android", &[], Some("c++_shared")),
        ("x86_64-pc-windows-msvc", &[], None),
        ("x86_64-unknown-linux-gnu", &[("CXXSTDLIB", "c++")], Some("c++")),
        ("x86_64-unknown-linux-gnu", &[("CXXSTDLIB", "")], None),
        // The flags choose the runtime unless CXXSTDLIB does; the last one wins.
        ("x86_64-unknown-linux-gnu", &[("CXXFLAGS", "-stdlib=libc++")], Some("c++")),
        ("x86_64-unknown-linux-gnu", &[("CXXFLAGS", "-stdlib=libc++ -O1 -stdlib=libstdc++")], Some("stdc++")),
        ("x86_64-unknown-linux-gnu", &[("CXXFLAGS", "-stdlib=libc++"), ("CXXSTDLIB", "c++abi")], Some("c++abi")),
    ];
    for (triple, vars, expected) in cases {
        assert_eq!(toolchain_with(&target(triple), vars).cxx_stdlib.as_deref(), *expected, "{triple} {vars:?}");
    }
}

/// The most specific variable wins, and the host forms are the ones read
/// when target and host are the same (always, for a proc-macro).
#[test]
fn settings_are_read_as_cc_reads_them() {
    let native = target("x86_64-unknown-linux-gnu");
    let cross = Target { host: "aarch64-apple-darwin".into(), ..target("x86_64-unknown-linux-gnu") };
    let all = [
        ("CXX_x86_64-unknown-linux-gnu", "dashed"),
        ("CXX_x86_64_unknown_linux_gnu", "underscored"),
        ("HOST_CXX", "host"),
        ("TARGET_CXX", "target"),
        ("CXX", "plain"),
    ];
    let cases: &[(&Target, usize, &str)] = &[
        (&native, 0, "dashed"),
        (&native, 1, "underscored"),
        (&native, 2, "host"),
        (&native, 4, "plain"),
        (&cross, 2, "target"),
    ];
    for (target, from, expected) in cases {
        let toolchain = toolchain_with(target, &all[*from..]);
        assert_eq!(toolchain.compiler.program, *expected, "set: {:?}, host {}", &all[*from..], target.host);
    }
    let flags = toolchain_with(&native, &[("HOST_CXXFLAGS", "-DHOST"), ("CXXFLAGS", "-DPLAIN")]).flags;
    assert!(flags.iter().any(|f| f == "-DHOST") && !flags.iter().any(|f| f == "-DPLAIN"), "{flags:?}");
}

/// The build script's string helpers stand in for `str` and `Path` methods
/// (whose generic code would cost the script's compile time), so each must
/// give what the method gives.
#[test]
fn text_helpers_agree_with_std() {
    let samples = [
        "",
        " ",
        "a",
        "  -O2  -g\t-DX=1\n",
        "a,b,,c,",
        ",",
        "x\u{a0}y\u{3000}z\u{85}",
        "\u{2003}é a ",
        "+7",
        "+",
        "-1",
        "12a",
        "007",
        "18446744073709551615",
        "18446744073709551616",
        "line one\r\nan error: x\r\n",
        "a\n\nb error\n",
        "no\nx error\r",
        "4,5,6",
    ];
    for s in samples {
        assert_eq!(text::words(s), s.split_whitespace().collect::<Vec<_>>(), "{s:?}");
        assert_eq!(text::trim(s), s.trim(), "{s:?}");
        assert_eq!(text::split(s, b','), s.split(',').collect::<Vec<_>>(), "{s:?}");
        assert_eq!(text::split_once(s, b','), s.split_once(','), "{s:?}");
        assert_eq!(text::first_error(s), s.lines().find(|l| l.contains("error")), "{s:?}");
        assert_eq!(text::number(s), s.parse::<usize>().ok(), "{s:?}");
        for needle in ["", "a", "error", "-O2", "é", "18446744073709551616x"] {
            assert_eq!(text::contains(s, needle), s.contains(needle), "{s:?} {needle:?}");
        }
    }

    // The order of the engine's files (and so the unit plan) is `Path`'s.
    let paths = ["src", "src/a.cpp", "src/a/b.cpp", "src/a/b/c.cpp", "src/a-b.cpp", "src/a.b/c", "src/ab", "src/b"];
    for a in paths {
        for b in paths {
            assert_eq!(text::path_before(a, b), Path::new(a) < Path::new(b), "{a} < {b}");
        }
        assert_eq!(text::relative(a, "src"), Path::new(a).strip_prefix("src").unwrap().to_str().unwrap(), "{a}");
    }
    assert_eq!(text::relative("srcx/a", "src"), "srcx/a");
    for (base, name) in [("a", "b"), ("a/", "b"), ("", "b"), ("/", "b")] {
        assert_eq!(text::join(base, name), Path::new(base).join(name).to_str().unwrap(), "{base} {name}");
    }
}

fn scratch(name: &str) -> PathBuf {
    let dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join(name);
    let _ = fs::remove_dir_all(&dir);
    fs::create_dir_all(&dir).unwrap();
    dir
}

/// The first file in PATH whose name starts with one of `names`
/// (`clang-cl`, `clang-cl-14`).
fn find_tool(names: &[&str]) -> Option<PathBuf> {
    let path = std::env::var_os("PATH")?;
    let mut found: Vec<PathBuf> = std::env::split_paths(&path)
        .filter_map(|dir| fs::read_dir(dir).ok())
        .flatten()
        .filter_map(|entry| entry.ok().map(|e| e.path()))
        .filter(|p| p.file_name().is_some_and(|n| names.iter().any(|name| n.to_string_lossy().starts_with(name))))
        .collect();
    found.sort();
    found.into_iter().next()
}

/// Runs `line` in `dir`. Paths in the command lines are relative: clang-cl on
/// Unix would read an absolute `/path` as an option.
fn run(line: &CommandLine, dir: &Path) -> Result<(), String> {
    let output = line.command().current_dir(dir).output().map_err(|e| format!("{}: {e}", line.display()))?;
    if output.status.success() {
        Ok(())
    } else {
        Err(format!(
            "{}\n{}{}",
            line.display(),
            String::from_utf8_lossy(&output.stdout),
            String::from_utf8_lossy(&output.stderr)
        ))
    }
}

/// The C++20 probe through a toolchain: Ok when it compiles, else the
/// message users see.
fn probe(toolchain: &Toolchain, dir: &Path, name: &str) -> Result<PathBuf, String> {
    let source = format!("{name}.cpp");
    fs::write(dir.join(&source), CXX20_PROBE).unwrap();
    let object = format!("{name}.{}", toolchain.object_extension());
    run(&toolchain.compile(&source, &object), dir)
        .map(|()| dir.join(object))
        .map_err(|report| toolchain::cxx20_missing(&toolchain.compiler, &report))
}

/// What clang-cl can show without Windows headers: the MSVC command line is
/// one it accepts and that yields a native COFF object (also when CXXFLAGS
/// asks for LTO), `llvm-lib` archives it, and the C++20 check refuses
/// `/std:c++17` with the plain message.
#[test]
fn msvc_command_lines_work_with_clang_cl() {
    let (Some(clang_cl), Some(llvm_lib)) = (find_tool(&["clang-cl"]), find_tool(&["llvm-lib"])) else {
        eprintln!("clang-cl or llvm-lib not found; skipped");
        return;
    };
    let dir = scratch("msvc");
    let msvc = target("x86_64-pc-windows-msvc");
    let cxx = clang_cl.to_string_lossy().into_owned();
    let ar = llvm_lib.to_string_lossy().into_owned();
    for flags in ["", "-flto", "/GL"] {
        let toolchain = toolchain_with(&msvc, &[("CXX", &cxx), ("AR", &ar), ("CXXFLAGS", flags)]);
        let object = probe(&toolchain, &dir, "probe").unwrap_or_else(|e| panic!("CXXFLAGS={flags}: {e}"));
        let bytes = fs::read(&object).unwrap();
        // IMAGE_FILE_MACHINE_AMD64, little-endian: a COFF object, not bitcode.
        assert_eq!(&bytes[..2], &[0x64, 0x86], "CXXFLAGS={flags}: not a COFF object");
        let library = toolchain.library_file("faultwise_engine");
        let object = object.file_name().unwrap().to_str().unwrap().to_string();
        run(&toolchain.archive(&library, &[object]), &dir).unwrap();
        assert!(fs::read(dir.join(library)).unwrap().starts_with(b"!<arch>\n"));
    }
    let old = toolchain_with(&msvc, &[("CXX", &cxx), ("CXXFLAGS", "/std:c++17")]);
    let message = probe(&old, &dir, "old").expect_err("C++17 passed the C++20 check");
    assert!(message.contains("needs a C++20 compiler") && message.contains("CXX="), "{message}");
}

/// With this machine's g++: `-flto` in CXXFLAGS still gives a native object,
/// and a C++17 compile fails the check with the plain message.
#[test]
fn gnu_command_lines_work_with_gxx() {
    let Some(gxx) = find_tool(&["g++"]) else {
        eprintln!("g++ not found; skipped");
        return;
    };
    let dir = scratch("gnu");
    let linux = target("x86_64-unknown-linux-gnu");
    let cxx = gxx.to_string_lossy().into_owned();
    let lto = toolchain_with(&linux, &[("CXX", &cxx), ("CXXFLAGS", "-flto")]);
    let object = probe(&lto, &dir, "lto").unwrap();
    let bytes = fs::read(object).unwrap();
    assert!(!bytes.windows(9).any(|w| w == b".gnu.lto_"), "-flto left LTO sections in the object");
    // A wrapper in CXX (env stands in for ccache).
    let wrapped = toolchain_with(&linux, &[("CXX", &format!("env {cxx}"))]);
    probe(&wrapped, &dir, "wrapped").unwrap();
    let old = toolchain_with(&linux, &[("CXX", &cxx), ("CXXFLAGS", "-std=c++17")]);
    let message = probe(&old, &dir, "old").expect_err("C++17 passed the C++20 check");
    assert!(message.contains("needs a C++20 compiler") && message.contains("CXX="), "{message}");
}

#[test]
fn link_check_lines() {
    let linux = target("x86_64-unknown-linux-gnu");
    let check = |target: &Target, vars: Vars, linker: Option<&str>| {
        toolchain_with(target, vars).link_check(linker, "out", "fw", &["entry"], "out/check.so").map(|l| l.display())
    };
    let expected = "cc -shared -Wl,-z,defs -o out/check.so -L out -Wl,-u,entry -lfw -lstdc++";
    assert_eq!(check(&linux, &[], None).as_deref(), Some(expected));
    let libcxx = check(&linux, &[("CXXFLAGS", "-stdlib=libc++")], Some("clang")).unwrap();
    assert!(libcxx.starts_with("clang -shared") && libcxx.ends_with("-lfw -lc++"), "{libcxx}");
    // Where the question cannot be put as plainly, the proc-macro's own link answers it.
    assert_eq!(check(&linux, &[], Some("ld.lld")), None);
    assert_eq!(check(&target("aarch64-apple-darwin"), &[], None), None);
    assert_eq!(check(&target("x86_64-pc-windows-msvc"), &[], None), None);
    assert_eq!(check(&target("x86_64-pc-windows-gnu"), &[], None), None);
}

/// Compiles `source` with `toolchain` into an archive in `dir` and links it
/// as the build script checks it: Ok, or the message users see.
fn archive_and_check(toolchain: &Toolchain, dir: &Path, source: &str) -> Result<(), String> {
    fs::write(dir.join("engine.cpp"), source).unwrap();
    run(&toolchain.compile("engine.cpp", "engine.o"), dir).unwrap();
    let _ = fs::remove_file(dir.join("libengine.a"));
    run(&toolchain.archive("libengine.a", &["engine.o".into()]), dir).unwrap();
    let check = toolchain.link_check(None, ".", "engine", &["entry"], "check.so").unwrap();
    run(&check, dir).map_err(|report| toolchain::link_failed(toolchain, &report))
}

/// The two archives the proc-macro cannot load: one that needs libc++ linked
/// with libstdc++, and one for another target. Each gets a message naming
/// what was used and what to set; libc++ asked for in CXXFLAGS alone links.
#[test]
fn archives_that_would_not_load_are_reported() {
    let linux = target("x86_64-unknown-linux-gnu");
    let clang = find_tool(&["clang++"]);
    let libcxx_headers =
        Path::new("/usr/include/c++/v1").is_dir() || Path::new("/usr/lib/llvm-14/include/c++/v1").is_dir();
    let (Some(clang), true) = (clang, libcxx_headers) else {
        eprintln!("clang++ or the libc++ headers not found; skipped");
        return;
    };
    let cxx = clang.to_string_lossy().into_owned();
    let dir = scratch("link-check");
    // std::to_string is compiled into the runtime, not inlined.
    let uses_the_runtime = "#include <string>\n\
        extern \"C\" __attribute__((visibility(\"default\"))) int entry(int n) { return std::to_string(n).size(); }\n";
    let libcxx = toolchain_with(&linux, &[("CXX", &cxx), ("CXXFLAGS", "-stdlib=libc++")]);
    archive_and_check(&libcxx, &dir, uses_the_runtime).unwrap();

    let mismatched = toolchain_with(&linux, &[("CXX", &cxx), ("CXXFLAGS", "-stdlib=libc++"), ("CXXSTDLIB", "stdc++")]);
    let message = archive_and_check(&mismatched, &dir, uses_the_runtime).unwrap_err();
    for part in ["does not link", "undefined reference", "C++ runtime `stdc++`", "CXXSTDLIB", "`c++` for libc++"] {
        assert!(message.contains(part), "no {part:?} in:\n{message}");
    }

    let other_target = toolchain_with(&linux, &[("CXX", &format!("{cxx} --target=aarch64-linux-gnu"))]);
    let message = archive_and_check(&other_target, &dir, "extern \"C\" int entry() { return 1; }\n").unwrap_err();
    for part in ["does not link", "--target=aarch64-linux-gnu", "for the target x86_64-unknown-linux-gnu", "Set CXX"] {
        assert!(message.contains(part), "no {part:?} in:\n{message}");
    }
}

/// `cargo build -p faultwise-derive` in a target directory of its own, with
/// `vars` set and the toolchain variables of the test's environment unset.
fn build_derive(vars: Vars, extra: &[&str]) -> (bool, String, String) {
    let workspace = Path::new(env!("CARGO_MANIFEST_DIR")).parent().unwrap();
    let mut command = Command::new(std::env::var_os("CARGO").unwrap_or_else(|| "cargo".into()));
    command.current_dir(workspace).args(["build", "-p", "faultwise-derive", "-j2", "--color=never"]).args(extra);
    command.arg("--target-dir").arg(Path::new(env!("CARGO_TARGET_TMPDIR")).join("derive-build"));
    for (name, _) in std::env::vars() {
        if ["CXX", "CXXFLAGS", "CXXSTDLIB", "AR", "RUSTC_WRAPPER", "FAULTWISE_UNITY"].iter().any(|v| name.ends_with(v))
        {
            command.env_remove(name);
        }
    }
    command.envs(vars.iter().copied());
    let output = command.output().expect("cargo");
    let text = |bytes: &[u8]| String::from_utf8_lossy(bytes).into_owned();
    (output.status.success(), text(&output.stdout), text(&output.stderr))
}

/// What a user sees, through cargo: no compiler, an engine that does not
/// compile (once, the compiler's output first, no unit split for it), and
/// the compiler commands under `-vv` of a libc++ build that needs no
/// CXXSTDLIB.
#[test]
fn build_failures_say_what_to_do() {
    let (ok, _, stderr) = build_derive(&[("CXX", "faultwise-no-such-compiler")], &[]);
    assert!(!ok);
    for part in [
        "needs a C++20 compiler",
        "`faultwise-no-such-compiler` cannot be run",
        "apt-get install g++",
        "dnf install gcc-c++",
        "apk add g++",
        "xcode-select --install",
        "Visual Studio",
    ] {
        assert_eq!(stderr.matches(part).count(), 1, "{part:?} in:\n{stderr}");
    }

    // A header every unit includes, broken: reported once, from one file.
    let (ok, _, stderr) = build_derive(&[("CXXFLAGS", "-DVec=int")], &[]);
    assert!(!ok);
    assert_eq!(stderr.matches("the C++ engine does not compile").count(), 1, "{stderr}");
    assert!(!stderr.contains("splitting"), "{stderr}");
    let output = stderr.find("vec.h").unwrap_or_else(|| panic!("no compiler output in:\n{stderr}"));
    let command = stderr.find("while compiling").unwrap();
    assert!(output < command && stderr[command..].contains("-DVec=int"), "{stderr}");

    let Some(clang) = find_tool(&["clang++"]) else {
        eprintln!("clang++ not found; the libc++ build skipped");
        return;
    };
    let clang = clang.to_string_lossy().into_owned();
    let (ok, stdout, stderr) = build_derive(&[("CXX", &clang), ("CXXFLAGS", "-stdlib=libc++")], &["-vv"]);
    assert!(ok, "{stderr}");
    let output = stdout + &stderr;
    let compile = format!("running: {clang} -std=c++20");
    assert!(output.contains(&compile) && output.contains("-l dylib=c++"), "{output}");
}

#[test]
fn makeflags_name_the_jobserver() {
    let cases: &[(&str, Option<Auth>)] = &[
        ("-j --jobserver-fds=6,7 --jobserver-auth=6,7", Some(Auth::Fds(6, 7))),
        ("-j4 --jobserver-auth=fifo:/tmp/GMfifo1", Some(Auth::Fifo("/tmp/GMfifo1".into()))),
        ("--jobserver-fds=3,4", Some(Auth::Fds(3, 4))),
        // The last one wins, as in make.
        ("--jobserver-auth=3,4 --jobserver-auth=fifo:/x", Some(Auth::Fifo("/x".into()))),
        ("-j4", None),
        ("", None),
        ("--jobserver-auth=3", None),
        ("--jobserver-auth=a,b", None),
    ];
    for (flags, expected) in cases {
        assert_eq!(parse_makeflags(flags), *expected, "{flags:?}");
    }
}

/// A fifo jobserver holding `tokens` free slots, as make 4.4 makes one.
struct Fifo {
    path: PathBuf,
    // Held open so that the fifo keeps its bytes between clients.
    keep: fs::File,
}

impl Fifo {
    fn new(name: &str, tokens: usize) -> Fifo {
        let path = scratch(name).join("fifo");
        let status = Command::new("mkfifo").arg(&path).status().expect("mkfifo");
        assert!(status.success());
        let mut keep = fs::File::options().read(true).write(true).open(&path).unwrap();
        keep.write_all(&vec![b'+'; tokens]).unwrap();
        Fifo { path, keep }
    }

    /// The bytes in the fifo now: read up to a marker written after them.
    fn drain(&mut self) -> Vec<u8> {
        self.keep.write_all(b"!").unwrap();
        let mut bytes = Vec::new();
        let mut byte = [0u8];
        loop {
            self.keep.read_exact(&mut byte).unwrap();
            if byte[0] == b'!' {
                return bytes;
            }
            bytes.push(byte[0]);
        }
    }
}

/// A command that appends "+" when it starts and "-" when it ends to the
/// log in `dir`; the most that ran at once is the highest count of "+" not
/// yet matched by a "-".
fn logged_command(dir: &Path) -> Command {
    let script = format!("echo + >> '{0}'; sleep 0.3; echo - >> '{0}'", dir.join("log").display());
    let mut command = Command::new("sh");
    command.arg("-c").arg(script);
    command
}

fn most_at_once(log: &Path) -> usize {
    let text = fs::read_to_string(log).unwrap();
    let (mut now, mut most) = (0usize, 0usize);
    for line in text.lines() {
        if line == "+" {
            now += 1;
            most = most.max(now);
        } else {
            now -= 1;
        }
    }
    most
}

#[cfg(unix)]
#[test]
fn jobserver_slots_bound_the_compilers_and_all_go_back() {
    use std::os::unix::io::AsRawFd;
    // (free slots in the jobserver, limit, fd form, blocking reads). With no
    // slot free the client is still waiting for one at the end, which it
    // must give up (its own reader) or balance (a blocking one).
    let cases = [
        (2, 8, false, false),
        (0, 8, false, false),
        (5, 2, false, false),
        (1, 8, true, false),
        (0, 8, true, true),
        (2, 8, false, true),
    ];
    for (tokens, limit, fds, blocking) in cases {
        let mut fifo = Fifo::new(&format!("jobserver-{tokens}-{limit}-{fds}-{blocking}"), tokens);
        let dir = fifo.path.parent().unwrap().to_path_buf();
        let open = if blocking { Client::open_blocking } else { Client::open };
        let (client, _fds) = if fds {
            let read = fs::File::options().read(true).write(true).open(&fifo.path).unwrap();
            let write = fs::File::options().write(true).open(&fifo.path).unwrap();
            let auth = Auth::Fds(read.as_raw_fd(), write.as_raw_fd());
            (open(&auth).unwrap(), Some((read, write)))
        } else {
            (open(&Auth::Fifo(fifo.path.to_str().unwrap().into())).unwrap(), None)
        };
        let started = Instant::now();
        let results = run_commands(6, limit, Some(&client), Vec::new(), &mut |_| logged_command(&dir));
        assert_eq!(results.len(), 6);
        assert!(results.iter().all(|r| r.as_ref().is_ok_and(|s| s.success())));
        let most = most_at_once(&dir.join("log"));
        let allowed = limit.min(tokens + 1);
        assert!(most <= allowed, "{tokens} slots, limit {limit}, fds {fds}, blocking {blocking}: {most} ran at once");
        if allowed > 1 {
            assert!(
                most > 1,
                "{tokens} slots, limit {limit}, fds {fds}, blocking {blocking}: the commands ran one at a time"
            );
        }
        assert!(started.elapsed() < Duration::from_secs(20));
        assert_eq!(
            fifo.drain(),
            vec![b'+'; tokens],
            "{tokens} slots, limit {limit}, fds {fds}, blocking {blocking}: slots lost or made"
        );
    }
}

/// The engine's first units start on the slots free when it starts: it
/// takes those, up to what it asks for, and never waits for one.
#[cfg(unix)]
#[test]
fn only_free_slots_are_taken() {
    for blocking in [false, true] {
        for (free, most, taken) in [(3, 2, 2), (1, 4, 1), (0, 4, 0), (2, 0, 0)] {
            let mut fifo = Fifo::new(&format!("take-free-{blocking}-{free}-{most}"), free);
            let auth = Auth::Fifo(fifo.path.to_str().unwrap().into());
            let client = if blocking { Client::open_blocking(&auth) } else { Client::open(&auth) }.unwrap();
            let held = client.take_free(most);
            assert_eq!(held.len(), taken, "{free} free, {most} asked for, blocking {blocking}");
            assert_eq!(fifo.drain().len(), free - taken, "{free} free, {most} asked for, blocking {blocking}");
            // What it took, run_commands gives back.
            let results = run_commands(taken + 1, 8, Some(&client), held, &mut |_| Command::new("true"));
            assert!(results.iter().all(|r| r.as_ref().is_ok_and(|s| s.success())));
            assert_eq!(fifo.drain().len(), taken, "{free} free, {most} asked for, blocking {blocking}: not given back");
        }
    }
}

/// With no slot free, a slot that a small unit gives back soon is still
/// taken, with what else is free then; one that stays busy is not waited for
/// past the limit.
#[cfg(unix)]
#[test]
fn a_slot_free_soon_is_taken() {
    // (when the other unit gives its slots back, how many, how long the script looks, taken)
    for blocking in [false, true] {
        for (after, slots, longest, taken) in [(20, 2, 500, 2), (20, 3, 500, 2), (300, 1, 50, 0)] {
            let name = format!("free-soon-{blocking}-{after}-{slots}-{longest}");
            let mut fifo = Fifo::new(&name, 0);
            let auth = Auth::Fifo(fifo.path.to_str().unwrap().into());
            let client = if blocking { Client::open_blocking(&auth) } else { Client::open(&auth) }.unwrap();
            let mut pipe = fs::File::options().write(true).open(&fifo.path).unwrap();
            let other = std::thread::spawn(move || {
                std::thread::sleep(Duration::from_millis(after));
                pipe.write_all(&vec![b'+'; slots]).unwrap();
            });
            let held = client.take_free_within(2, Duration::from_millis(longest));
            other.join().unwrap();
            let case = format!("back after {after} ms, {slots} slots, looked {longest} ms, blocking {blocking}");
            assert_eq!(held.len(), taken, "{case}");
            // Nothing taken that was not free, and nothing made.
            let left = fifo.drain();
            assert_eq!(held.len() + left.len(), slots, "{case}");
        }
    }
}

/// With every slot busy the script lends its own to the build: whoever
/// waits on the pipe (cargo, for syn) takes it, and it comes back when that
/// one gives a slot back, or is repaid later; the jobserver ends as it was.
#[cfg(unix)]
#[test]
fn a_lent_slot_comes_back() {
    // (how long the other unit keeps the slot, how long the script lends it)
    for (kept, longest, back_in_time) in [(None, 500, true), (Some(100), 2000, true), (Some(300), 20, false)] {
        let mut fifo = Fifo::new(&format!("lend-{kept:?}-{longest}"), 0);
        let client = Client::open(&Auth::Fifo(fifo.path.to_str().unwrap().into())).unwrap();
        let other = kept.map(|ms| {
            let mut pipe = fs::File::options().read(true).write(true).open(&fifo.path).unwrap();
            std::thread::spawn(move || {
                let mut byte = [0u8];
                pipe.read_exact(&mut byte).unwrap();
                std::thread::sleep(Duration::from_millis(ms));
                pipe.write_all(&byte).unwrap();
            })
        });
        // The other unit is waiting on the pipe before the slot is lent.
        std::thread::sleep(Duration::from_millis(50));
        let back = client.lend_own_slot(Duration::from_millis(longest));
        assert_eq!(back, back_in_time, "kept {kept:?}, lent for {longest} ms");
        assert_eq!(client.owes(), !back_in_time, "kept {kept:?}, lent for {longest} ms");
        client.settle();
        assert!(!client.owes());
        if let Some(other) = other {
            other.join().unwrap();
        }
        assert_eq!(fifo.drain(), Vec::<u8>::new(), "kept {kept:?}, lent for {longest} ms: slots made");
    }
}

#[cfg(unix)]
#[test]
fn without_a_jobserver_the_limit_decides() {
    let dir = scratch("no-jobserver");
    let results = run_commands(4, 2, None, Vec::new(), &mut |_| logged_command(&dir));
    assert_eq!(results.len(), 4);
    assert!(results.iter().all(|r| r.as_ref().is_ok_and(|s| s.success())));
    assert_eq!(most_at_once(&dir.join("log")), 2);
}
