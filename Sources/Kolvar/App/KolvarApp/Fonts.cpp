/*
 * Registers the bundled font files from the resources and makes Inter, 13 px and unhinted, the
 * application font; the font is set even when a file fails, and the result is then false.
 */
#include "KolvarApp/Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

namespace kolvar::app {

bool Fonts::load()
{
    bool loaded = true;
    for (const char* file : {"Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf", "Inter-Bold.otf",
                             "MaterialIcons-Regular.ttf"}) {
        // addApplicationFont returns -1 on failure, and the &= keeps a single failure in the
        // result.
        loaded &= QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + QLatin1String(file)) >= 0;
    }
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(13);
    font.setHintingPreference(QFont::PreferNoHinting);
    QGuiApplication::setFont(font);
    return loaded;
}

}  // namespace kolvar::app
