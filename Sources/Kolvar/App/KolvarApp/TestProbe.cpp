/*
 * Publishes the app's visible state for an end-to-end test. A 200 ms timer runs write, which finds
 * the main window through the engine's root objects. It collects the title, visibility, folder
 * tiles, focus, open pop-ups and actions from the visible item tree, plus each sidebar row's name
 * and status. It carries out any click requested in a file next to the output. Finally it replaces
 * the JSON file in one step.
 */
#include "KolvarApp/TestProbe.h"

#include "Theme/Theme.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QMetaObject>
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
    // The first snapshot comes after the first timeout, not at construction.
    timer_.start(200);
}

void TestProbe::write()
{
    QQuickWindow* window = nullptr;
    for (QObject* root : engine_.rootObjects()) {
        // Takes the first root object whose mainWindow property holds a window.
        window = root->property("mainWindow").value<QQuickWindow*>();
        if (window) break;
    }
    QJsonObject state;
    // Without a window, only the sidebar rows are written.
    if (window) {
        state[QStringLiteral("title")] = window->title();
        state[QStringLiteral("visible")] = window->isVisible();
        QList<QQuickItem*> tiles;
        collectTiles(window->contentItem(), tiles);
        QJsonArray placed;
        for (QQuickItem* tile : tiles) {
            // The tile's centre in scene coordinates; it is rounded to whole pixels below.
            const QPointF centre = tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2));
            placed.append(QJsonObject{{QStringLiteral("source"), tile->property("isSource").toBool()},
                                      {QStringLiteral("path"), tile->property("path").toString()},
                                      {QStringLiteral("x"), qRound(centre.x())},
                                      {QStringLiteral("y"), qRound(centre.y())}});
        }
        state[QStringLiteral("tiles")] = placed;
        state[QStringLiteral("height")] = window->height();
        describeFocus(window, state);
        describeControls(window, state);
        // The click comes after this snapshot was taken, so its effect shows in the next write.
        clickAsked(window);
    }
    const QHash<int, QByteArray> roles = rows_.roleNames();
    QJsonArray rows;
    for (int row = 0; row < rows_.rowCount(); ++row) {
        const QModelIndex index = rows_.index(row, 0);
        // Roles are looked up by name; a name the model lacks gives role 0.
        rows.append(QJsonObject{{QStringLiteral("name"), index.data(roles.key("name")).toString()},
                                {QStringLiteral("status"), index.data(roles.key("status")).toString()}});
    }
    state[QStringLiteral("rows")] = rows;
    // QSaveFile means a reader never sees half-written JSON. If the file cannot be opened, this
    // tick is skipped.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(QJsonDocument(state).toJson());
    file.commit();
}

namespace {

bool isA(const QObject* object, const char* className)
{
    for (const QMetaObject* type = object->metaObject(); type; type = type->superClass()) {
        // Walks up the superclasses, so QML subtypes of a Qt class also match.
        if (qstrcmp(type->className(), className) == 0) return true;
    }
    return false;
}

QString typeName(const QObject* object)
{
    QString name = QString::fromLatin1(object->metaObject()->className());
    // Cuts the QML suffix: "FocusRing_QMLTYPE_3" gives "FocusRing". Without a suffix, indexOf
    // gives -1 and left keeps the whole name.
    return name.left(name.indexOf(QLatin1String("_QMLTYPE")));
}

// The focus ring shown on `item` or inside it, if any.
QQuickItem* shownRing(QQuickItem* item)
{
    // Searches depth-first, starting with the item itself.
    if (typeName(item) == QLatin1String("FocusRing") && item->isVisible()) return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* ring = shownRing(child)) return ring;
    }
    return nullptr;
}

}  // namespace

void TestProbe::describeFocus(QQuickWindow* window, QJsonObject& state) const
{
    QQuickItem* focused = window->activeFocusItem();
    if (!focused) return;
    // The focused item's bounds in scene coordinates, reported as top and bottom.
    const QRectF place = focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
    // Whether the item is on the pair screen's scrolled content.
    bool onPairScreen = false;
    for (QQuickItem* step = focused; step; step = step->parentItem()) {
        // Any ancestor with this objectName counts, however far up it is.
        if (step->objectName() == QLatin1String("pairScroller")) onPairScreen = true;
    }
    QJsonObject focus{{QStringLiteral("name"), focused->objectName()},
                      {QStringLiteral("type"), typeName(focused)},
                      {QStringLiteral("text"), focused->property("text").toString()},
                      {QStringLiteral("onPairScreen"), onPairScreen},
                      {QStringLiteral("top"), place.top()},
                      {QStringLiteral("bottom"), place.bottom()},
                      {QStringLiteral("selected"), focused->property("selected").toBool()},
                      {QStringLiteral("checked"), focused->property("checked").toBool()}};
    // The ring that shows the focus, and how far its colour stands from
    // the surface it is drawn on.
    if (QQuickItem* ring = shownRing(focused)) {
        // Uses the ring's border colour if it has a border object, otherwise an invalid colour.
        const QColor colour = ring->property("border").value<QObject*>()
                                  ? ring->property("border").value<QObject*>()->property("color").value<QColor>()
                                  : QColor();
        focus[QStringLiteral("ringContrast")] =
            Theme::shared().contrast(colour, ring->property("behind").value<QColor>());
    }
    state[QStringLiteral("focus")] = focus;
}

void TestProbe::describeControls(QQuickWindow* window, QJsonObject& state) const
{
    QObject* root = nullptr;
    for (QObject* candidate : engine_.rootObjects()) {
        if (candidate->property("mainWindow").value<QQuickWindow*>() == window) root = window;
    }
    if (!root) return;
    QJsonArray popups, actions;
    for (QObject* object : root->findChildren<QObject*>()) {
        // Each visible pop-up is listed by its objectName, or by its QML type name when it has
        // none.
        if (isA(object, "QQuickPopup") && object->property("visible").toBool())
            popups.append(object->objectName().isEmpty() ? typeName(object) : object->objectName());
        if (isA(object, "QQuickAction")) {
            actions.append(QJsonObject{{QStringLiteral("text"), object->property("text").toString()},
                                       {QStringLiteral("shortcut"), object->property("shortcut").toString()},
                                       {QStringLiteral("enabled"), object->property("enabled").toBool()}});
        }
    }
    state[QStringLiteral("popups")] = popups;
    state[QStringLiteral("actions")] = actions;
}

QQuickItem* TestProbe::itemNamed(QQuickItem* item, const QString& name) const
{
    // Invisible subtrees are skipped whole, so a hidden item with the name is never found.
    if (!item || !item->isVisible()) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = itemNamed(child, name)) return found;
    }
    return nullptr;
}

void TestProbe::clickAsked(QQuickWindow* window)
{
    QFile request(path_ + QStringLiteral(".click"));
    if (!request.open(QIODevice::ReadOnly)) return;
    // simplified collapses whitespace, so "  120   48\n" splits into two words. The request file
    // is removed before acting, so each request is clicked once.
    const QList<QByteArray> words = request.readAll().simplified().split(' ');
    request.remove();
    QPointF point;
    // One word is an objectName, such as "okButton"; two words are window coordinates, such as
    // "120 48"; any other count is ignored.
    if (words.size() == 1) {
        // An item by its objectName, clicked in its centre.
        QQuickItem* item = itemNamed(window->contentItem(), QString::fromUtf8(words[0]));
        if (!item) return;
        point = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    } else if (words.size() == 2) {
        // A word that is not a number reads as 0.
        point = QPointF(words[0].toDouble(), words[1].toDouble());
    } else {
        return;
    }
    const QPointF global = window->mapToGlobal(point);
    // The press carries the left button as held; the release carries no buttons, which completes a
    // normal click.
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
}

void TestProbe::collectTiles(QQuickItem* item, QList<QQuickItem*>& tiles) const
{
    if (!item || !item->isVisible()) return;
    // Matches on the class-name prefix, because the QML type name has a numbered suffix.
    if (QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("FolderTile_QMLTYPE")))
        tiles.append(item);
    for (QQuickItem* child : item->childItems()) collectTiles(child, tiles);
}

}  // namespace kolvar::app
