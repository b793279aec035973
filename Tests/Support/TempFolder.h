#pragma once

#include <ctime>
#include <set>
#include <string>

namespace kolvar::test {

// A real folder under $TMPDIR (or /tmp) for one test, removed with all it
// holds when the test ends. Paths given to the helpers are relative to it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

    // Writes a file, making missing folders; `modified` in Unix seconds when given.
    void write(const std::string& relative, const std::string& contents, double modified = -1) const;
    void makeFolder(const std::string& relative) const;
    void link(const std::string& relative, const std::string& target) const;
    void setModified(const std::string& relative, double modified) const;

    bool exists(const std::string& relative) const;
    std::string read(const std::string& relative) const;
    // Every path below the folder ("a", "a/b.txt"), links included, sorted.
    std::set<std::string> listing() const;

private:
    std::string path_;
};

// The process's XDG_DATA_HOME for tests: a temporary folder set on first use
// and kept for the whole run, so that nothing a test does reaches the user's own.
// Holds the home Trash ("Trash/files/...") and the support folder.
const std::string& dataHome();

}  // namespace kolvar::test
