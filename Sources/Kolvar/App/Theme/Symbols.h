#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

namespace kolvar::app {

// The one table from the symbol names the views use ("plus",
// "arrow.triangle.2.circlepath", ...) to icons of the bundled Material Icons
// font, which draws an icon for the ligature name of it.
class Symbols : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
public:
    // The ligature for `name`; "help_outline" (a question mark) for a name
    // the table does not know.
    Q_INVOKABLE static QString glyph(const QString& name);
    static bool knows(const QString& name);
    static QStringList names();
    static QString fontFamily() { return QStringLiteral("Material Icons"); }
};

}  // namespace kolvar::app
