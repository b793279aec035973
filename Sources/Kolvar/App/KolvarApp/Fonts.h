#pragma once

namespace kolvar::app {

// The fonts shipped in the app's resources: Inter, made the application
// font, and Material Icons for the symbols. Call once, after the
// QGuiApplication exists.
class Fonts {
public:
    static bool load();
};

}  // namespace kolvar::app
