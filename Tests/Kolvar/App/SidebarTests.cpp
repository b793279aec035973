/*
 * Drives the sidebar with simulated mouse input in an offscreen window and checks what the input
 * did to the pairs. The fixture makes three named pairs and installs the row model as the shared
 * instance. It then loads the sidebar into a 248 by 500 view and waits until the view is exposed.
 * TearDown clears the shared pointer before the row model is destroyed with the fixture. Rows are
 * reached by finding the sidebar's ListView and asking it for the delegate at an index, and clicks
 * and drags aim at a delegate's centre.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include "ContentView/PairRowModel.h"

using namespace kolvar;
using namespace kolvar::app;

namespace {

// The sidebar in a window of its own over a model with three pairs.
struct SidebarTest : ::testing::Test {
    QTemporaryDir folder;
    // Made in SetUp. Declared before rows, so rows, which holds a reference to it, is destroyed
    // first.
    std::unique_ptr<AppModel> model;
    std::unique_ptr<PairRowModel> rows;
    QQuickView view;

    void SetUp() override
    {
        AppModel::Options options;
        options.supportDir = folder.path();
        model = std::make_unique<AppModel>(options);
        rows = std::make_unique<PairRowModel>(*model);
        PairRowModel::setShared(rows.get());
        for (const char* name : {"One", "Two", "Three"}) model->setName(model->newPair(), name);

        view.engine()->addImportPath("qrc:/");
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        // Width and height decide where each row lies, and so every point the tests click.
        view.resize(248, 500);
        view.setSource(QUrl("qrc:/Kolvar/Sidebar.qml"));
        ASSERT_EQ(view.status(), QQuickView::Ready);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    void TearDown() override { PairRowModel::setShared(nullptr); }

    QQuickItem* delegateAt(int row)
    {
        QQuickItem* list = nullptr;
        for (QQuickItem* item : view.rootObject()->findChildren<QQuickItem*>()) {
            // Any ListView in the tree qualifies, and the last one found is used.
            if (QByteArray(item->metaObject()->className()).contains("ListView")) list = item;
        }
        QQuickItem* delegate = nullptr;
        // Null when the view has no delegate at that row, and rowCentre then returns a null point.
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, delegate), Q_ARG(int, row));
        return delegate;
    }

    // The centre of a row's delegate, in window coordinates.
    QPoint rowCentre(int row)
    {
        QQuickItem* delegate = delegateAt(row);
        if (!delegate) return {};
        return delegate->mapToScene(QPointF(delegate->width() / 2, delegate->height() / 2)).toPoint();
    }

    QStringList names() const
    {
        QStringList names;
        // Reads the pairs in the model's own order, which is what a drag changes.
        for (const SyncPair& pair : model->pairs()) names << pair.name;
        return names;
    }
};

}  // namespace

TEST_F(SidebarTest, ClickingARowSelectsItsPair)
{
    QTest::mouseClick(&view, Qt::LeftButton, {}, rowCentre(1));
    EXPECT_EQ(rows->selectedName(), "Two");
}

TEST_F(SidebarTest, DraggingTheLastRowAboveTheFirstMovesItsPairFirst)
{
    const QPoint from = rowCentre(2);
    // Ten pixels above the first row's centre, so the drop falls before the first row.
    const QPoint to = rowCentre(0) - QPoint(0, 10);
    ASSERT_FALSE(from.isNull());
    QTest::mousePress(&view, Qt::LeftButton, {}, from);
    // Ten moves, each after a 10 ms delay, so the view sees a gradual drag rather than a jump.
    for (int step = 1; step <= 10; ++step) QTest::mouseMove(&view, from + (to - from) * step / 10, 10);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
    EXPECT_EQ(names(), QStringList({"Three", "One", "Two"}));
}

TEST_F(SidebarTest, AShortDragPutsTheRowBack)
{
    const QPoint from = rowCentre(0);
    QTest::mousePress(&view, Qt::LeftButton, {}, from);
    // Four moves of 4 px, 16 px in all.
    for (int step = 1; step <= 4; ++step) QTest::mouseMove(&view, from + QPoint(0, 4 * step), 10);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, from + QPoint(0, 16));
    EXPECT_EQ(names(), QStringList({"One", "Two", "Three"}));
    // The row is back at exactly the spot where it was pressed.
    EXPECT_EQ(rowCentre(0), from);
}

TEST_F(SidebarTest, TheContextMenuOffersWhatThePairsFoldersAllow)
{
    // Gives the first pair a destination that exists, the temporary folder, addressed by its id in
    // upper case without braces. Its source stays unset.
    model->setRightPath(model->pairs().front().id.toString(QUuid::WithoutBraces).toUpper(), folder.path());
    QTest::mouseClick(&view, Qt::RightButton, {}, rowCentre(0));

    QObject* menu = nullptr;
    // Of the delegate's children, the menu that is visible is the one the right click opened.
    for (QObject* object : delegateAt(0)->findChildren<QObject*>()) {
        if (object->inherits("QQuickMenu") && object->property("visible").toBool())
            menu = object;
    }
    ASSERT_TRUE(menu);
    QStringList enabled, disabled;
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        const QString text = item->property("text").toString();
        if (text.isEmpty()) continue;  // the separator
        (item->isEnabled() ? enabled : disabled) << text;
    }
    // Only the entries that need the destination, and deleting, are offered, in menu order.
    EXPECT_EQ(enabled, QStringList({"Show Destination in Files", "Delete Pair\u2026"}));
    EXPECT_EQ(disabled, QStringList({"Sync Now", "Show Source in Files"}));
    // The right click also selects the row.
    EXPECT_EQ(rows->selectedName(), "One");
}
