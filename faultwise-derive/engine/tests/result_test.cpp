// Errors as values: asking a result for the side it does not hold is an
// internal error, not undefined behaviour.
#include "syntax/result.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>

namespace fw {
namespace {

TEST(Result, WrongSideIsAnInternalError) {
  Result<int> failed = ErrorReport::at(Span::call_site(), "no value");
  EXPECT_THROW(static_cast<void>(failed.value()), std::exception);
  const Result<int>& read_only = failed;
  try {
    static_cast<void>(read_only.value());
    ADD_FAILURE() << "no internal error";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "Result::value() on an error: no value");
  }

  Result<int> held = 7;
  EXPECT_EQ(held.value(), 7);
  EXPECT_THROW(static_cast<void>(held.error()), std::exception);
  EXPECT_THROW(static_cast<void>(static_cast<const Result<int>&>(held).error()), std::exception);
}

}  // namespace
}  // namespace fw
