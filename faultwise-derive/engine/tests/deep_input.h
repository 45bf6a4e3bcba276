// Deeply nested input for the tests of the stack budget: text repeated, and
// a thread whose stack is the budget and a margin, so that a test shows the
// engine staying within its budget, not merely within the 8 MB of a test's
// main thread.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>
#include <string_view>

#include "syntax/cursor.h"

namespace fw::testing {

inline std::string repeat(std::string_view s, int n) {
  std::string out;
  out.reserve(s.size() * n);
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The budget and room for what runs above and beside the nested parse.
constexpr std::size_t kBudgetStack = ParseStream::kStackBudget + (2u << 20);

// Runs `fn` on a thread whose stack is `bytes` long.
inline void run_with_stack(std::size_t bytes, std::function<void()> fn) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t thread;
  auto trampoline = [](void* f) -> void* {
    (*static_cast<std::function<void()>*>(f))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, trampoline, &fn), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace fw::testing
