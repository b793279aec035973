#pragma once

#include <QIdentityProxyModel>
#include <QQmlEngine>
#include <QTimer>
#include <QUuid>
#include <memory>

#include "AppModel.h"
#include "PairListModel.h"

namespace kolvar::app {

// The pairs as the sidebar and the tray panel show them: the model's pair
// list with the status worded by Format::ago from the app's one Clock (so
// that "synced just now" ages, and agrees with the pair screen), plus the mode's symbol and the dot's tone. Also
// the views' door to the model state and operations these screens use.
// Main thread only.
class PairRowModel : public QIdentityProxyModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(Pairs)
    QML_SINGLETON
    // The selected pair's id ("" for none), its row (-1 for none) and name.
    Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedName READ selectedName NOTIFY selectionChanged)
    // The detail column shows the selected pair's screen, else the welcome.
    Q_PROPERTY(bool hasSelectedPair READ hasSelectedPair NOTIFY selectionChanged)
    // The selected pair's folders, "" where none is chosen.
    Q_PROPERTY(QString selectedLeftPath READ selectedLeftPath NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedRightPath READ selectedRightPath NOTIFY selectionChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Whether "Sync All" in the toolbar is enabled: some pair has both folders.
    Q_PROPERTY(bool canSyncAll READ canSyncAll NOTIFY countChanged)
    // The main window's title: the selected pair's name, else "Kolvar".
    Q_PROPERTY(QString windowTitle READ windowTitle NOTIFY selectionChanged)
    // Whether the menus' Sync Now and Compare act on the selected pair now
    // (PairHeaderRules::canSync and canCompare).
    Q_PROPERTY(bool canSyncSelected READ canSyncSelected NOTIFY selectedStateChanged)
    Q_PROPERTY(bool canCompareSelected READ canCompareSelected NOTIFY selectedStateChanged)
    // The model behind the rows, which the pair screen reads and edits.
    Q_PROPERTY(kolvar::AppModel* appModel READ appModel CONSTANT)

public:
    enum Role {
        ModeSymbolRole = PairListModel::StatusKindRole + 100,
        DotToneRole,
        HasLeftRole,
        HasRightRole,
    };
    Q_ENUM(Role)

    explicit PairRowModel(AppModel& model, QObject* parent = nullptr);

    // The rows over the process's model; main() may put others in place
    // before QML first asks for them.
    static PairRowModel& shared();
    static void setShared(PairRowModel* rows);
    static PairRowModel* create(QQmlEngine*, QJSEngine*);

    static bool canSyncAll(const std::vector<SyncPair>& pairs);
    // A blank name (the name field emptied) leaves the app's name.
    static QString windowTitle(const std::optional<SyncPair>& selected);
    // The row that a row dragged from `from` by `offset` lands on, when rows
    // are `rowHeight` high: it passes a neighbour once it covers half of it.
    static int dropRow(int from, qreal offset, qreal rowHeight, int rows);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString selection() const { return model_.selectionText(); }
    void setSelection(const QString& id) { model_.setSelectionText(id); }
    int selectedIndex() const;
    QString selectedName() const;
    bool hasSelectedPair() const { return selectedIndex() >= 0; }
    QString selectedLeftPath() const;
    QString selectedRightPath() const;
    int count() const { return rowCount(); }
    bool canSyncAll() const { return canSyncAll(model_.pairs()); }
    AppModel* appModel() const { return &model_; }
    QString windowTitle() const { return windowTitle(selectedPair()); }
    bool canSyncSelected() const;
    bool canCompareSelected() const;

    // Adds a pair with no folders and selects it.
    Q_INVOKABLE void newPair() { model_.newPair(); }
    Q_INVOKABLE void syncAll() { model_.syncAll(); }
    Q_INVOKABLE void syncNow(const QString& id) { model_.sync(id, AppModel::manualTrigger); }
    Q_INVOKABLE void deletePair(const QString& id) { model_.deletePair(id); }
    // The question that asks before deleting the pair (ShellTexts).
    Q_INVOKABLE QString deleteTitle(const QString& id) const;
    Q_INVOKABLE QString deleteMessage() const;
    // Moves the pair at row `from` to row `to`; the model stores it at once.
    Q_INVOKABLE void movePair(int from, int to) { model_.movePair(from, to); }
    // Sets the source or destination of a pair to the local folder `folder`
    // (as a folder chooser gives it); anything but a local file URL is ignored.
    Q_INVOKABLE void chooseSource(const QString& id, const QUrl& folder);
    Q_INVOKABLE void chooseDestination(const QString& id, const QUrl& folder);
    Q_INVOKABLE int dropRow(int from, qreal offset, qreal rowHeight) const
    {
        return dropRow(from, offset, rowHeight, count());
    }

signals:
    void selectionChanged();
    void selectedStateChanged();
    void countChanged();

private:
    std::optional<SyncPair> pairAt(const QModelIndex& index) const;
    std::optional<SyncPair> selectedPair() const;
    void refreshStatuses();

    AppModel& model_;
    std::unique_ptr<PairListModel> list_;
};

}  // namespace kolvar::app
