#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kolvar::cli {

// The version of every JSON document kolvar-cli prints, in its "format"
// field. It goes up when a field changes meaning or goes away; new fields
// may appear without it.
inline constexpr int jsonFormat = 1;

// A JSON string value for bytes that need not be UTF-8, such as a path.
// Each byte outside valid UTF-8 is carried as a stand-in character that
// dumpJson() writes as the lone surrogate U+DC80..U+DCFF ("surrogateescape"),
// so a reader that knows the convention gets the exact bytes back.
//
// The stand-ins are the private-use characters U+10FF80..U+10FFFF: a name
// that really holds one of them is written as the surrogate too.
nlohmann::ordered_json jsonText(std::string_view bytes);

// The document on one line, followed by a newline.
std::string dumpJson(const nlohmann::ordered_json& document);

}  // namespace kolvar::cli
