#pragma once

namespace zeran {

// The fixed usage text, on standard output. Both the help command and the
// option parser's syntax errors show it; it lists no options generated from
// the parser's table on purpose.
void printUsage();

}  // namespace zeran
