// Templates that must not compile. With -DBROKEN=N case N is written
// wrong, with -DBROKEN=0 every case is written right and the file
// compiles, so a failure is that case's and nothing else's (check.cmake).
#include "builder/quote.h"

#ifndef BROKEN
#define BROKEN 0
#endif

namespace fw::quote_template_detail {

const Span kAt = Span::call_site();

// 1: an opening delimiter left unclosed.
TokenStream unclosed() { return quote(kAt, BROKEN == 1 ? "fn f ( ) {" : "fn f ( ) { }"); }

// 2: a closing delimiter without its opening one.
TokenStream stray_close() { return quote(kAt, BROKEN == 2 ? "a ) b" : "a ( ) b"); }

// 3: a group closed by the wrong delimiter.
TokenStream mismatched() { return quote(kAt, BROKEN == 3 ? "[ ( ] )" : "[ ( ) ]"); }

// 4: nested deeper than the builder's stack of open delimiters.
TokenStream too_deep() {
  return quote(kAt, BROKEN == 4
                        ? "( ( ( ( ( ( ( ( ( ( ( ( ( ( ( ( ( ) ) ) ) ) ) ) ) ) ) ) ) ) ) ) )"
                        : "( ( ( ( ( ( ( ( ( ( ( ( ( ( ( ( ) ) ) ) ) ) ) ) ) ) ) ) ) ) ) )");
}

// 5: an argument name that is not one word of a template.
TokenStream two_words(const TokenStream& body) {
  return quote(kAt, "f ( BODY )", {{BROKEN == 5 ? "BODY " : "BODY", body}});
}

}  // namespace fw::quote_template_detail
