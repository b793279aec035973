#include "KolvarApp/ControlsStyle.h"

#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

// Linked in with this file, so that every program that picks the style has
// its module.
Q_IMPORT_QML_PLUGIN(KolvarStylePlugin)

namespace kolvar::app {

void ControlsStyle::use()
{
    QQuickStyle::setStyle(QStringLiteral("KolvarStyle"));
}

}  // namespace kolvar::app
