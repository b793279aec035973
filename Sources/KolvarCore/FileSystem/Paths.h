#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

// Path texts are byte strings: they are joined and split on "/" only, and
// never decoded or re-encoded.
namespace kolvar::paths {

// "a" + "b" -> "a/b"; an empty side gives the other one unchanged.
std::string join(std::string_view folder, std::string_view relative);

// The text after the last "/" ("Docs/a.txt" -> "a.txt").
std::string_view lastComponent(std::string_view path);
// The text before the last "/", or "" when there is none.
std::string_view parent(std::string_view path);

// True when `path` is one or more plain names joined by "/": no empty, "."
// or ".." component, so it stays below the folder it is taken from.
bool isPlainRelative(std::string_view path);
// True for "." and ".." (the entries every listing holds).
bool isDotOrDotDot(std::string_view name);

// True when the standardized absolute path `path` is `folder` or lies inside
// it, by whole components ("/a/bc" is not inside "/a/b"; everything is
// inside "/").
bool isAtOrBelow(std::string_view path, std::string_view folder);
// Calls `visit` with each folder above the relative path `path`, outermost
// first ("a/b/c" gives "a", then "a/b"), until it answers true; says whether
// it did.
template <class Visit>
bool anyFolderAbove(std::string_view path, Visit&& visit)
{
    for (auto slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1))
        if (visit(path.substr(0, slash))) return true;
    return false;
}
// True when one of `folders` lies above the relative path `path` (not `path`
// itself), by whole components.
bool isBelowAny(std::string_view path, const std::unordered_set<std::string_view>& folders);
// True when the relative path `path` is one of `paths` or lies below one of
// them, by whole components.
bool isAtOrBelowAny(std::string_view path, const std::unordered_set<std::string_view>& paths);

// Number of non-empty "/"-separated components.
int depth(std::string_view path);

// The home folder (from $HOME, else the password database), without a
// trailing "/".
std::string homeFolder();
// The path with a leading home folder written as "~" ("/home/me/Photos" ->
// "~/Photos"); other paths unchanged.
std::string abbreviateHome(std::string_view path);

// The path made absolute against the working folder, with "." and ".."
// components and repeated "/" removed. Looks at no disk.
std::string standardize(std::string_view path);

// The real path of an existing item, with every symbolic link resolved. When
// the item does not exist, the longest existing ancestor is resolved and the
// rest appended, standardized.
std::string resolve(std::string_view path);

// True when the bytes are valid UTF-8.
bool isValidUtf8(std::string_view text);
// Length of the valid UTF-8 sequence that starts `text` (1 to 4), or 0 when
// its first byte starts none.
std::size_t utf8SequenceLength(std::string_view text);

}  // namespace kolvar::paths
