#include "KolvarApp/TestProbe.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSaveFile>

namespace kolvar::app {

TestProbe::TestProbe(QString path, QQmlApplicationEngine& engine, QAbstractItemModel& rows)
    : path_(std::move(path)), engine_(engine), rows_(rows)
{
    connect(&timer_, &QTimer::timeout, this, &TestProbe::write);
    timer_.start(200);
}

void TestProbe::write()
{
    QQuickWindow* window = nullptr;
    for (QObject* root : engine_.rootObjects()) {
        window = root->property("mainWindow").value<QQuickWindow*>();
        if (window) break;
    }
    QJsonObject state;
    if (window) {
        state[QStringLiteral("title")] = window->title();
        state[QStringLiteral("visible")] = window->isVisible();
        QList<QQuickItem*> tiles;
        collectTiles(window->contentItem(), tiles);
        QJsonArray placed;
        for (QQuickItem* tile : tiles) {
            const QPointF centre = tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2));
            placed.append(QJsonObject{{QStringLiteral("source"), tile->property("isSource").toBool()},
                                      {QStringLiteral("path"), tile->property("path").toString()},
                                      {QStringLiteral("x"), qRound(centre.x())},
                                      {QStringLiteral("y"), qRound(centre.y())}});
        }
        state[QStringLiteral("tiles")] = placed;
        clickAsked(window);
    }
    const QHash<int, QByteArray> roles = rows_.roleNames();
    QJsonArray rows;
    for (int row = 0; row < rows_.rowCount(); ++row) {
        const QModelIndex index = rows_.index(row, 0);
        rows.append(QJsonObject{{QStringLiteral("name"), index.data(roles.key("name")).toString()},
                                {QStringLiteral("status"), index.data(roles.key("status")).toString()}});
    }
    state[QStringLiteral("rows")] = rows;
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(QJsonDocument(state).toJson());
    file.commit();
}

void TestProbe::clickAsked(QQuickWindow* window)
{
    QFile request(path_ + QStringLiteral(".click"));
    if (!request.open(QIODevice::ReadOnly)) return;
    const QList<QByteArray> words = request.readAll().simplified().split(' ');
    request.remove();
    if (words.size() != 2) return;
    const QPointF point(words[0].toDouble(), words[1].toDouble());
    const QPointF global = window->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
}

void TestProbe::collectTiles(QQuickItem* item, QList<QQuickItem*>& tiles) const
{
    if (!item || !item->isVisible()) return;
    if (QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("FolderTile_QMLTYPE")))
        tiles.append(item);
    for (QQuickItem* child : item->childItems()) collectTiles(child, tiles);
}

}  // namespace kolvar::app
