/*
 * Draws sync progress on one line of the error stream, throttled by a steady clock, and wipes the
 * line at the end; the width is taken once, when the bar is made.
 */
#include "ProgressBar.h"

#include <ostream>
#include <sys/ioctl.h>
#include <unistd.h>

#include "CliOutput.h"

namespace kolvar::cli {

namespace {

int terminalWidth()
{
    winsize size{};
    // 80 columns when stderr is not a terminal or reports zero width.
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

}  // namespace

ProgressBar::ProgressBar(std::ostream& err, bool enabled) : err_(err), enabled_(enabled), width_(terminalWidth()) {}

void ProgressBar::show(const SyncProgress& progress)
{
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    // The final report, where completed equals total, is never skipped by the 50 ms throttle.
    if (progress.completed != progress.total && now - last_ < std::chrono::milliseconds(50)) return;
    last_ = now;
    err_ << progressLine(progress, width_) << std::flush;
    shown_ = true;
}

void ProgressBar::finish()
{
    if (shown_) err_ << "\r\x1b[K" << std::flush;
    shown_ = false;
}

}  // namespace kolvar::cli
