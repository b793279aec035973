#pragma once

#include <functional>
#include <utility>

namespace kolvar::cli {

// How a long-running command is asked to stop: by a signal in the tool
// (ProcessSignals), or directly by a test. Used on the main thread only.
class StopRequest {
public:
    // Replaces the handler; with none, requests are ignored.
    void setHandler(std::function<void()> handler) { handler_ = std::move(handler); }
    void request()
    {
        if (handler_) handler_();
    }

private:
    std::function<void()> handler_;
};

}  // namespace kolvar::cli
