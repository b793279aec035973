#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <optional>

#include "AppModel.h"
#include "PairView/ChangeListModel.h"
#include "PairView/HistoryListModel.h"
#include "PairView/StatTileModel.h"

namespace kolvar::app {

// The state behind one pair's screen: everything its cards show, worded by
// the rules of this folder, and the edits and runs its controls ask for.
// It reads the pair and its runtime state from the model whenever they
// change, and makes every edit through the model's operations.
// Main thread only; the view holds one per screen.
class PairScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The pair shown, as upper-case id text; "" or an unknown id shows nothing.
    Q_PROPERTY(QString pairId READ pairId WRITE setPairId NOTIFY pairIdChanged)
    Q_PROPERTY(bool exists READ exists NOTIFY changed)
    // The history card shows once the pair has run.
    Q_PROPERTY(bool showsHistory READ showsHistory NOTIFY changed)

    // Header.
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool syncing READ syncing NOTIFY changed)
    Q_PROPERTY(bool canCompare READ canCompare NOTIFY changed)
    Q_PROPERTY(bool canSync READ canSync NOTIFY changed)
    Q_PROPERTY(QString primaryTitle READ primaryTitle NOTIFY changed)
    Q_PROPERTY(QString confirmationTitle READ confirmationTitle NOTIFY changed)
    Q_PROPERTY(QString confirmationMessage READ confirmationMessage CONSTANT)

    // Bridge card.
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    Q_PROPERTY(bool twoWay READ twoWay NOTIFY changed)
    Q_PROPERTY(QString leftRole READ leftRole NOTIFY changed)
    Q_PROPERTY(QString rightRole READ rightRole NOTIFY changed)
    Q_PROPERTY(QString leftPath READ leftPath NOTIFY changed)
    Q_PROPERTY(QString rightPath READ rightPath NOTIFY changed)
    Q_PROPERTY(QString leftSummary READ leftSummary NOTIFY changed)
    Q_PROPERTY(QString rightSummary READ rightSummary NOTIFY changed)
    Q_PROPERTY(QString arrowSymbol READ arrowSymbol NOTIFY changed)
    Q_PROPERTY(bool swapShown READ swapShown NOTIFY changed)
    Q_PROPERTY(bool swapEnabled READ swapEnabled NOTIFY changed)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY changed)
    Q_PROPERTY(double progressFraction READ progressFraction NOTIFY changed)
    Q_PROPERTY(QString progressPath READ progressPath NOTIFY changed)
    Q_PROPERTY(QString progressCount READ progressCount NOTIFY changed)

    // Changes card.
    Q_PROPERTY(int content READ content NOTIFY changed)
    Q_PROPERTY(QString changesDetail READ changesDetail NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString needsFoldersText READ needsFoldersText CONSTANT)
    Q_PROPERTY(QString comparingText READ comparingText CONSTANT)
    Q_PROPERTY(kolvar::app::StatTileModel* statTiles READ statTiles CONSTANT)
    Q_PROPERTY(kolvar::app::ChangeListModel* changes READ changes CONSTANT)
    Q_PROPERTY(bool showsToggle READ showsToggle NOTIFY changed)
    Q_PROPERTY(QString toggleTitle READ toggleTitle NOTIFY changed)

    // Options card.
    Q_PROPERTY(bool watch READ watch NOTIFY changed)
    Q_PROPERTY(QString watchDetail READ watchDetail NOTIFY changed)
    Q_PROPERTY(QString watchNotice READ watchNotice NOTIFY changed)
    Q_PROPERTY(int scheduleIndex READ scheduleIndex NOTIFY changed)
    Q_PROPERTY(QStringList scheduleLabels READ scheduleLabels CONSTANT)
    Q_PROPERTY(bool useTrash READ useTrash NOTIFY changed)
    Q_PROPERTY(QStringList excludes READ excludes NOTIFY excludesChanged)

    // History card.
    Q_PROPERTY(kolvar::app::HistoryListModel* history READ history CONSTANT)

public:
    // The changes card's content (ChangesCardRules::Content).
    enum Content { NeedsFolders, Comparing, Nothing, Even, Plan };
    Q_ENUM(Content)

    explicit PairScreen(QObject* parent = nullptr);

    // The model every screen reads; AppModel::shared() unless the process
    // put another in place (before QML builds a screen) and keeps it alive.
    static AppModel& model();
    static void setModel(AppModel* model);

    QString pairId() const;
    void setPairId(const QString& id);
    bool exists() const { return pair_.has_value(); }
    bool showsHistory() const;

    QString name() const;
    QString subtitle() const;
    bool busy() const { return state_.isBusy(); }
    bool syncing() const { return state_.phase == PairRuntime::Phase::syncing; }
    bool canCompare() const;
    bool canSync() const;
    QString primaryTitle() const;
    QString confirmationTitle() const;
    QString confirmationMessage() const;

    QString mode() const;
    bool twoWay() const { return pair_ && pair_->mode == SyncMode::twoWay; }
    QString leftRole() const;
    QString rightRole() const;
    QString leftPath() const;
    QString rightPath() const;
    QString leftSummary() const { return leftSummary_; }
    QString rightSummary() const { return rightSummary_; }
    QString arrowSymbol() const;
    bool swapShown() const;
    bool swapEnabled() const;
    bool showsProgress() const;
    double progressFraction() const;
    QString progressPath() const;
    QString progressCount() const;

    int content() const;
    QString changesDetail() const;
    QString error() const { return state_.error.value_or(QString()); }
    QString needsFoldersText() const;
    QString comparingText() const;
    StatTileModel* statTiles() { return &statTiles_; }
    ChangeListModel* changes() { return &changes_; }
    bool showsToggle() const;
    QString toggleTitle() const;

    bool watch() const { return pair_ && pair_->watch; }
    QString watchDetail() const;
    QString watchNotice() const;
    int scheduleIndex() const;
    QStringList scheduleLabels() const;
    bool useTrash() const { return pair_ && pair_->useTrash; }
    QStringList excludes() const { return pair_ ? pair_->excludes : QStringList(); }

    HistoryListModel* history() { return &history_; }

    // The folder tiles' texts for a path (FolderTileRules).
    Q_INVOKABLE static QString folderName(const QString& path);
    Q_INVOKABLE static QString displayPath(const QString& path);
    Q_INVOKABLE static QString tileTooltip(bool hasPath);

    // Edits, each through the model.
    Q_INVOKABLE void setName(const QString& name);
    // A folder chosen for the source renames a pair still called "New pair"
    // after it; one chosen for the destination never renames.
    Q_INVOKABLE void chooseLeft(const QUrl& folder);
    Q_INVOKABLE void chooseRight(const QUrl& folder);
    // A drop on a tile: true (and the folder chosen) when the first dropped
    // item is a folder; false, and nothing changed, otherwise.
    Q_INVOKABLE bool dropOnLeft(const QList<QUrl>& urls);
    Q_INVOKABLE bool dropOnRight(const QList<QUrl>& urls);
    Q_INVOKABLE void swap();
    Q_INVOKABLE void selectMode(const QString& mode);
    Q_INVOKABLE void setWatch(bool watch);
    Q_INVOKABLE void setScheduleIndex(int index);
    Q_INVOKABLE void setUseTrash(bool useTrash);
    // True when `text` made a new pattern (the field then empties); false
    // when it was blank or already listed (the field keeps its text).
    Q_INVOKABLE bool addPattern(const QString& text);
    Q_INVOKABLE void removePattern(const QString& pattern);

    // Runs.
    Q_INVOKABLE void compare();
    Q_INVOKABLE void stop();
    // The primary button: true when the plan on screen moves items to the
    // Trash, so the view asks first and nothing starts; otherwise the sync
    // starts at once and the result is false.
    Q_INVOKABLE bool requestSync();
    // The confirmation's "Sync".
    Q_INVOKABLE void confirmSync();

signals:
    void pairIdChanged();
    void changed();
    // Only when the list differs, so that the chips are not rebuilt on
    // every change of the pair.
    void excludesChanged();

private:
    void listen();
    void refreshPair();
    void refreshState();
    void refreshDerived(bool samePlan);
    void choose(Side side, const QUrl& folder);

    bool listening_ = false;
    std::optional<QUuid> id_;
    std::optional<SyncPair> pair_;
    PairRuntime state_;
    QString leftSummary_;
    QString rightSummary_;
    StatTileModel statTiles_;
    ChangeListModel changes_;
    HistoryListModel history_;
    // Gathers the model's notifications of one turn of the event loop (of
    // a tenth of a second while syncing) into one read of the state, which
    // copies the whole plan.
    QTimer stateRead_;
    // Ages the subtitle's "Last synced ...".
    QTimer clock_;
};

}  // namespace kolvar::app
