#pragma once

namespace kolvar::app {

// The one Qt Quick Controls style of the app, never the desktop's: Basic,
// with the app's own tooltip (the KolvarStyle module).
class ControlsStyle {
public:
    // Call before the first QML engine loads a view.
    static void use();
};

}  // namespace kolvar::app
