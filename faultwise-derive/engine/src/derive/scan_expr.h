// Finds where one expression among the explicit arguments of a display
// attribute ends, without a full expression parser: a table-driven scan
// over token trees that stops before the comma ending the expression.
#pragma once

#include "syntax/cursor.h"
#include "syntax/result.h"

namespace fw {

Status scan_expr(ParseStream& input);

}  // namespace fw
