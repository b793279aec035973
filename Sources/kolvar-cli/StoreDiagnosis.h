#pragma once

#include <string>
#include <string_view>

namespace kolvar::cli {

// Why the text of "pairs.json" does not read as a list of pairs, naming
// the place and the key: "not JSON: … at line 1, column 40", "pair 2
// ("Photos"): "watch" is missing", "pair 1, history entry 3: "bytes" is
// not an integer". The rules are the store's strict ones; empty when the
// text breaks none of them.
std::string storeProblem(std::string_view text);

}  // namespace kolvar::cli
