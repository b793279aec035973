#pragma once

#include <string>

namespace kolvar {

// The result of one file-system operation: success, or an errno value with
// the system's user-facing text for it ("Permission denied").
struct FsStatus {
    int code = 0;
    std::string message;

    bool ok() const { return code == 0 && message.empty(); }
    explicit operator bool() const { return ok(); }

    static FsStatus success() { return {}; }
    static FsStatus fromErrno(int error);
    // A failure with a text of its own; an `error` of 0 is taken as EIO.
    static FsStatus failure(int error, std::string text);
};

}  // namespace kolvar
