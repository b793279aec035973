#pragma once

#include <string>
#include <string_view>

// The order a file browser lists names in: letters compared without regard to
// case, runs of digits compared by their numeric value ("img2.png" before
// "Img3.png" before "img10.png"). It reads no locale, so it is the same under
// every LANG, and any thread may use it.
namespace kolvar::planning {

// A key whose plain byte order (std::string's <) is the natural order of the
// path it was made from. Building one key per path and comparing keys keeps a
// sort of a million paths free of per-comparison work. Paths whose keys are
// equal ("a.txt" and "A.txt", "x7" and "x07") need a tie-break of their own.
//
// Within the key "/" sorts before every other character, so the contents of a
// folder follow the order of the folders themselves. Letters are case-folded
// by Unicode's simple folding; bytes that are not valid UTF-8 are kept as
// they are.
std::string naturalSortKey(std::string_view path);
// The same key, appended to `key`.
void appendNaturalSortKey(std::string& key, std::string_view path);

// Natural order of two paths, with the raw bytes as the tie-break, so that
// only identical paths compare equal.
bool naturalLess(std::string_view left, std::string_view right);

}  // namespace kolvar::planning
