#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <optional>

#include "AppModel.h"
#include "PairView/ChangeListModel.h"
#include "PairView/HistoryListModel.h"
#include "PairView/PairCards.h"
#include "PairView/StatTileModel.h"

namespace kolvar::app {

// The state behind one pair's screen: one value per card (PairCards.h), the
// lists the cards repeat over, and the few rules the controls need before
// they call the model. It reads the pair and its runtime state from the
// model it is given whenever they change. It edits nothing: the views call
// the model's own operations with `pairId`.
// Main thread only; the view holds one per screen.
class PairScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The model the screen reads and the views edit through; none shows
    // nothing. It must outlive the screen.
    Q_PROPERTY(kolvar::AppModel* model READ model WRITE setModel NOTIFY modelChanged)
    // The pair shown, as upper-case id text; "" or an unknown id shows nothing.
    Q_PROPERTY(QString pairId READ pairId WRITE setPairId NOTIFY pairIdChanged)
    Q_PROPERTY(bool exists READ exists NOTIFY existsChanged)
    // The trigger a sync started from this screen records.
    Q_PROPERTY(QString manualTrigger READ manualTrigger CONSTANT)

    Q_PROPERTY(kolvar::app::HeaderState header READ header NOTIFY headerChanged)
    Q_PROPERTY(kolvar::app::BridgeState bridge READ bridge NOTIFY bridgeChanged)
    Q_PROPERTY(kolvar::app::ChangesState changesCard READ changesCard NOTIFY changesCardChanged)
    Q_PROPERTY(kolvar::app::OptionsState options READ options NOTIFY optionsChanged)
    Q_PROPERTY(QStringList excludes READ excludes NOTIFY excludesChanged)
    Q_PROPERTY(kolvar::app::StatTileModel* statTiles READ statTiles CONSTANT)
    Q_PROPERTY(kolvar::app::ChangeListModel* changes READ changes CONSTANT)
    Q_PROPERTY(kolvar::app::HistoryListModel* history READ history CONSTANT)

public:
    explicit PairScreen(QObject* parent = nullptr);

    AppModel* model() const { return model_; }
    void setModel(AppModel* model);
    QString pairId() const;
    void setPairId(const QString& id);
    bool exists() const { return pair_.has_value(); }
    static QString manualTrigger() { return AppModel::manualTrigger; }

    const HeaderState& header() const { return header_; }
    const BridgeState& bridge() const { return bridge_; }
    const ChangesState& changesCard() const { return changesCard_; }
    const OptionsState& options() const { return options_; }
    QStringList excludes() const { return pair_ ? pair_->excludes : QStringList(); }
    StatTileModel* statTiles() { return &statTiles_; }
    ChangeListModel* changes() { return &changes_; }
    HistoryListModel* history() { return &history_; }

    // The local folder a chooser picked, without a trailing slash; "" for
    // anything that is not a local file URL, which the views then ignore.
    Q_INVOKABLE static QString chosenFolder(const QUrl& url);
    // The folder a drop on a tile chooses; "" when the drop is refused.
    Q_INVOKABLE static QString droppedFolder(const QList<QUrl>& urls);
    // The name the pair takes when `path` becomes its source: the folder's
    // name while the pair is still called "New pair", else "" (no rename).
    // A new destination never renames.
    Q_INVOKABLE QString nameForSource(const QString& path) const;
    // True when the add-pattern field's text makes a new pattern, which the
    // view then adds and clears the field; false keeps the text.
    Q_INVOKABLE bool addsPattern(const QString& text) const;
    // Where the screen's scroller scrolls to so that a control that took the
    // focus, from `top` to `bottom` in the scrolled content, is in view with
    // `margin` around it: `contentY` unchanged when it is, else the least
    // scroll that shows it (its top, when it is taller than the view),
    // within the content.
    Q_INVOKABLE static double contentYToShow(double top, double bottom, double contentY, double viewHeight,
                                             double contentHeight, double margin);
    // Why `name` cannot be the pair's name; "" when it can (ShellTexts).
    Q_INVOKABLE static QString nameProblem(const QString& name);
    // Stops the running preview or sync; the header says "Stopping…" until
    // it has ended.
    Q_INVOKABLE void stop();
    // The seconds the schedule picker's entry `index` stands for; -1 for none.
    Q_INVOKABLE static int scheduleSeconds(int index);

signals:
    void modelChanged();
    void pairIdChanged();
    void existsChanged();
    void headerChanged();
    void bridgeChanged();
    void changesCardChanged();
    void optionsChanged();
    // Only when the list differs, so that the chips are not rebuilt on
    // every change of the pair.
    void excludesChanged();

private:
    void refreshPair();
    void refreshState();
    void refreshCards(bool samePlan);
    void stateReported(const QUuid& id);

    QPointer<AppModel> model_;
    std::optional<QUuid> id_;
    std::optional<SyncPair> pair_;
    PairRuntime state_;
    bool stopping_ = false;
    TreeSummaries summaries_;
    HeaderState header_;
    BridgeState bridge_;
    ChangesState changesCard_;
    OptionsState options_;
    StatTileModel statTiles_;
    ChangeListModel changes_;
    HistoryListModel history_;
    // Gathers the model's notifications of one turn of the event loop (of
    // a tenth of a second while syncing) into one read of the state, which
    // copies the whole plan.
    QTimer stateRead_;
};

}  // namespace kolvar::app
