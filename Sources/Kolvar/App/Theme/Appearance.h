#pragma once

namespace kolvar::app {

// The appearance a colour is drawn in. `other` stands for a scheme that is
// neither light nor dark (a high-contrast theme, say); it draws as light.
enum class Appearance { light, dark, other };

}  // namespace kolvar::app
