// abi_threads [--print] PATH...: calls the C entry on every source file under
// PATH (each one item, as the fuzz corpus holds them), first serially, then
// from 16 threads at once, all on one input and each on its own, and checks
// that every call returns the same bytes as the serial one and records the
// bridge can rebuild. rustc may run proc-macros on several threads, so the
// engine must hold no state between calls; the TSan build runs this too.
//
// It then runs itself twice with --print, which prints a digest of each
// input's expansion, and checks that the other processes expanded every
// input to the same bytes (addresses and hash seeds differ between them).
// Exit status 0 when all agree.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "abi/abi.h"
#include "fuzz/records.h"

namespace {

using fw::testing::Records;

constexpr int kThreads = 16;
constexpr int kRounds = 2;

struct Input {
  std::string name;
  Records records;
  std::string expected;  // output bytes of the serial call
};

// The output bytes of one call, or a description of what went wrong.
bool expand(const Input& in, std::string& bytes) {
  fw_output out;
  int status = faultwise_engine_v2_derive(in.records.tokens.data(), in.records.tokens.size(),
                                          in.records.text.data(), in.records.text.size(),
                                          fw_options{FW_OPTION_PROVIDE}, &out);
  bool ok = false;
  if (status != FW_STATUS_OK) {
    bytes = std::string("internal error: ") + (out.message ? out.message : "(no message)");
  } else {
    fw::testing::Expect expect;
    expect.span_count = in.records.span_count;
    expect.utf8 = in.records.utf8;
    bytes = fw::testing::check_output(out, expect);
    ok = bytes.empty();
    if (ok) bytes = fw::testing::output_bytes(out);
  }
  faultwise_engine_v2_free(&out);
  return ok;
}

std::uint64_t digest(const std::string& bytes) {  // FNV-1a
  std::uint64_t h = 0xcbf29ce484222325u;
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3u;
  return h;
}

// One line per input: the digest of its expansion and its name.
std::string digests(const std::vector<Input>& inputs) {
  std::string s;
  char hex[17];
  for (const Input& in : inputs) {
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest(in.expected)));
    s += std::string(hex) + " " + in.name + "\n";
  }
  return s;
}

bool load(const std::vector<std::string>& paths, std::vector<Input>& inputs) {
  std::vector<std::filesystem::path> files;
  for (const std::string& p : paths) {
    if (std::filesystem::is_directory(p)) {
      for (const auto& e : std::filesystem::recursive_directory_iterator(p))
        if (e.is_regular_file() && e.path().extension() == ".rs") files.push_back(e.path());
    } else {
      files.push_back(p);
    }
  }
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    std::ifstream is(f, std::ios::binary);
    std::string source((std::istreambuf_iterator<char>(is)), {});
    Input in;
    in.name = f.string();
    if (!is.good() && !is.eof())
      return std::fprintf(stderr, "cannot read %s\n", in.name.c_str()), false;
    if (!fw::testing::lex_records(source, in.records))
      continue;  // not Rust tokens: nothing to call
    inputs.push_back(std::move(in));
  }
  if (inputs.empty()) return std::fprintf(stderr, "no inputs\n"), false;
  return true;
}

// Runs `work(thread)` on kThreads threads released together; the number of
// calls that disagreed with the serial ones.
template <class Work>
int in_threads(const Work& work) {
  std::latch start(kThreads);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      failures.fetch_add(work(t));
    });
  for (auto& th : threads) th.join();
  return failures.load();
}

int check(const Input& in, int thread) {
  std::string bytes;
  expand(in, bytes);
  if (bytes == in.expected) return 0;
  std::fprintf(stderr, "%s: thread %d got another expansion\n", in.name.c_str(), thread);
  return 1;
}

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

int run(int argc, char** argv) {
  bool print = argc > 1 && std::string(argv[1]) == "--print";
  std::vector<std::string> paths(argv + 1 + (print ? 1 : 0), argv + argc);
  std::vector<Input> inputs;
  if (paths.empty() || !load(paths, inputs)) {
    std::fprintf(stderr, "usage: abi_threads [--print] PATH...\n");
    return 2;
  }
  int failures = 0;
  for (Input& in : inputs)
    if (!expand(in, in.expected)) {
      std::fprintf(stderr, "%s: %s\n", in.name.c_str(), in.expected.c_str());
      ++failures;
    }
  if (print) {
    std::fputs(digests(inputs).c_str(), stdout);
    return failures ? 1 : 0;
  }

  // Every thread on the same input, input after input.
  for (const Input& in : inputs)
    failures += in_threads([&](int t) {
      int f = 0;
      for (int r = 0; r < kRounds; ++r) f += check(in, t);
      return f;
    });
  // Every thread on its own input at each step.
  failures += in_threads([&](int t) {
    int f = 0;
    for (size_t k = 0; k < inputs.size() * kRounds; ++k)
      f += check(inputs[(t + k) % inputs.size()], t);
    return f;
  });

  // Two more processes.
  std::string mine = digests(inputs);
  std::string command = quoted(argv[0]) + " --print";
  for (const std::string& p : paths) command += " " + quoted(p);
  for (int p = 0; p < 2; ++p) {
    std::FILE* child = popen(command.c_str(), "r");
    std::string theirs;
    char chunk[4096];
    for (size_t n; child && (n = std::fread(chunk, 1, sizeof chunk, child)) > 0;)
      theirs.append(chunk, n);
    int status = child ? pclose(child) : -1;
    if (status != 0 || theirs != mine) {
      std::fprintf(stderr, "process %d expanded differently (status %d):\n%s", p + 1, status,
                   theirs.c_str());
      ++failures;
    }
  }

  std::printf("%zu inputs, %d threads x %d rounds, 2 processes: %s\n", inputs.size(), kThreads,
              kRounds, failures ? "DIFFERENCES" : "all equal");
  return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
