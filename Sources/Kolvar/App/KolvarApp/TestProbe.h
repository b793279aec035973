#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QAbstractItemModel;
class QJsonObject;
class QQmlApplicationEngine;
class QQuickItem;
class QQuickWindow;

namespace kolvar::app {

// Built only into kolvar-e2e, the app that the end-to-end test drives with
// real input under Xvfb: five times a second it writes what a user would
// read off the screen to a JSON file (the main window's title, the
// sidebar's names and statuses, where the folder tiles are and what they
// show, which control has the focus and where, the open pop-ups and the
// menus' actions), so that the test knows where to click and when to go
// on. A click asked for in FILE.click ("x y" in the window, or an item's
// objectName) is delivered through the window as a mouse press and release: xdotool's pointer does not reach Qt
// under Xvfb here, while its keys do.
class TestProbe : public QObject {
    Q_OBJECT
public:
    TestProbe(QString path, QQmlApplicationEngine& engine, QAbstractItemModel& rows);

private:
    void write();
    void clickAsked(QQuickWindow* window);
    void collectTiles(QQuickItem* item, QList<QQuickItem*>& tiles) const;
    void describeFocus(QQuickWindow* window, QJsonObject& state) const;
    void describeControls(QQuickWindow* window, QJsonObject& state) const;
    QQuickItem* itemNamed(QQuickItem* item, const QString& name) const;

    QString path_;
    QQmlApplicationEngine& engine_;
    QAbstractItemModel& rows_;
    QTimer timer_;
};

}  // namespace kolvar::app
