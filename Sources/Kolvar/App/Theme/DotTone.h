#pragma once

namespace kolvar::app {

// Which palette colour a pair's status dot takes (see StatusDot::color).
enum class DotTone { accent, removed, muted, added, conflict };

}  // namespace kolvar::app
