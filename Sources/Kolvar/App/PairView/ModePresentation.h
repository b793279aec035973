#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include "Models/SyncMode.h"

namespace kolvar::app {

// How each sync mode presents itself on its card: title, symbol and
// description. For QML the modes are their stored texts ("mirror",
// "update", "twoWay"); an unknown text gives empty strings. Stateless.
class ModePresentation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The cards' order: the declaration order of SyncMode.
    Q_PROPERTY(QStringList modes READ modes CONSTANT)

public:
    static QString title(SyncMode mode);
    static QString symbol(SyncMode mode);
    static QString description(SyncMode mode);

    static QStringList modes();
    Q_INVOKABLE static QString title(const QString& mode);
    Q_INVOKABLE static QString symbol(const QString& mode);
    Q_INVOKABLE static QString description(const QString& mode);
};

}  // namespace kolvar::app
