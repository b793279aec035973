#pragma once

#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>

#include "PairRuntime.h"
#include "SyncPair.h"

namespace kolvar::app {

// What each card of the pair screen shows, as plain values. Each is made by
// a pure function of the pair and its runtime state (plus the few inputs
// named there), so a card's rules are read and tested in one place; the
// screen compares the new value with the old one and tells only the card
// whose value changed.

// The header: the name, the status line and the run buttons.
struct HeaderState {
    Q_GADGET
    QML_VALUE_TYPE(headerState)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(bool busy MEMBER busy)
    Q_PROPERTY(QString stopTitle MEMBER stopTitle)
    Q_PROPERTY(bool canStop MEMBER canStop)
    Q_PROPERTY(bool canCompare MEMBER canCompare)
    Q_PROPERTY(bool canSync MEMBER canSync)
    Q_PROPERTY(QString primaryTitle MEMBER primaryTitle)
    Q_PROPERTY(bool needsConfirmation MEMBER needsConfirmation)
    Q_PROPERTY(QString confirmationTitle MEMBER confirmationTitle)
    Q_PROPERTY(QString confirmationMessage MEMBER confirmationMessage)
    Q_PROPERTY(bool confirmationWarns MEMBER confirmationWarns)
    Q_PROPERTY(int confirmationTone MEMBER confirmationTone)
    Q_PROPERTY(bool showsHistory MEMBER showsHistory)

public:
    QString name;
    QString subtitle;
    bool busy = false;
    // "Stop", or "Stopping…" (and disabled) from the press until the run
    // has ended.
    QString stopTitle;
    bool canStop = false;
    bool canCompare = false;
    bool canSync = false;
    QString primaryTitle;
    // "Sync Now" asks first: the plan on screen moves items to the Trash.
    bool needsConfirmation = false;
    QString confirmationTitle;
    QString confirmationMessage;
    // The plan removes many items: the dialog says so, with a warning
    // symbol, and its symbol and button take `confirmationTone` (a DotTone).
    bool confirmationWarns = false;
    int confirmationTone = 0;
    bool showsHistory = false;

    friend bool operator==(const HeaderState&, const HeaderState&) = default;
};

// What the last scan found in each folder, worked out once per plan because
// it walks both trees.
struct TreeSummaries {
    QString left;
    QString right;
    // See ChangesCardRules::onlyOnDestination.
    std::int64_t onlyOnDestination = 0;
};

// The folder tiles, the flow connector between them and the progress block.
struct BridgeState {
    Q_GADGET
    QML_VALUE_TYPE(bridgeState)
    Q_PROPERTY(QString mode MEMBER mode)
    Q_PROPERTY(bool twoWay MEMBER twoWay)
    Q_PROPERTY(bool syncing MEMBER syncing)
    Q_PROPERTY(QString leftRole MEMBER leftRole)
    Q_PROPERTY(QString rightRole MEMBER rightRole)
    Q_PROPERTY(QString leftPath MEMBER leftPath)
    Q_PROPERTY(QString rightPath MEMBER rightPath)
    Q_PROPERTY(QString leftName MEMBER leftName)
    Q_PROPERTY(QString rightName MEMBER rightName)
    Q_PROPERTY(QString leftDisplayPath MEMBER leftDisplayPath)
    Q_PROPERTY(QString rightDisplayPath MEMBER rightDisplayPath)
    Q_PROPERTY(QString leftTooltip MEMBER leftTooltip)
    Q_PROPERTY(QString rightTooltip MEMBER rightTooltip)
    Q_PROPERTY(QString leftSummary MEMBER leftSummary)
    Q_PROPERTY(QString rightSummary MEMBER rightSummary)
    Q_PROPERTY(QString arrowSymbol MEMBER arrowSymbol)
    Q_PROPERTY(bool swapShown MEMBER swapShown)
    Q_PROPERTY(bool swapEnabled MEMBER swapEnabled)
    Q_PROPERTY(bool showsProgress MEMBER showsProgress)
    Q_PROPERTY(double progressFraction MEMBER progressFraction)
    Q_PROPERTY(QString progressPath MEMBER progressPath)
    Q_PROPERTY(QString progressCount MEMBER progressCount)

public:
    QString mode;
    bool twoWay = false;
    bool syncing = false;
    QString leftRole;
    QString rightRole;
    QString leftPath;
    QString rightPath;
    QString leftName;
    QString rightName;
    QString leftDisplayPath;
    QString rightDisplayPath;
    QString leftTooltip;
    QString rightTooltip;
    QString leftSummary;
    QString rightSummary;
    QString arrowSymbol;
    bool swapShown = false;
    bool swapEnabled = false;
    bool showsProgress = false;
    double progressFraction = 0;
    QString progressPath;
    QString progressCount;

    friend bool operator==(const BridgeState&, const BridgeState&) = default;
};

// The changes card around its counters and rows: which content shows, the
// title's detail, the error banner and the show-all button.
struct ChangesState {
    Q_GADGET
    QML_VALUE_TYPE(changesState)
    Q_PROPERTY(bool showsNeedsFolders MEMBER showsNeedsFolders)
    Q_PROPERTY(bool showsComparing MEMBER showsComparing)
    Q_PROPERTY(bool showsSyncing MEMBER showsSyncing)
    Q_PROPERTY(bool showsEven MEMBER showsEven)
    Q_PROPERTY(bool showsPlan MEMBER showsPlan)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(QString error MEMBER error)
    Q_PROPERTY(QString needsFoldersText MEMBER needsFoldersText)
    Q_PROPERTY(QString comparingText MEMBER comparingText)
    Q_PROPERTY(QString syncingText MEMBER syncingText)
    Q_PROPERTY(bool showsToggle MEMBER showsToggle)
    Q_PROPERTY(QString toggleTitle MEMBER toggleTitle)
    Q_PROPERTY(bool evenMatches MEMBER evenMatches)
    Q_PROPERTY(QString evenSymbol MEMBER evenSymbol)
    Q_PROPERTY(QString evenTitle MEMBER evenTitle)
    Q_PROPERTY(QString evenDetail MEMBER evenDetail)
    Q_PROPERTY(QVariantList unreadNotes MEMBER unreadNotes)
    Q_PROPERTY(QString unreadTitle MEMBER unreadTitle)
    Q_PROPERTY(QVariantList runNotes MEMBER runNotes)
    Q_PROPERTY(QString runNotesTitle MEMBER runNotesTitle)

public:
    bool showsNeedsFolders = false;
    bool showsComparing = false;
    bool showsSyncing = false;
    bool showsEven = false;
    bool showsPlan = false;
    QString detail;
    QString error;
    QString needsFoldersText;
    QString comparingText;
    QString syncingText;
    bool showsToggle = false;
    QString toggleTitle;
    // What an empty plan is said to mean (ChangesCardRules::even).
    bool evenMatches = false;
    QString evenSymbol;
    QString evenTitle;
    QString evenDetail;
    // The items named below the changes, each list under its title: the
    // folders the comparison could not read, then what the last sync could
    // not sync, left alone or kept both copies of (NoteRows).
    QVariantList unreadNotes;
    QString unreadTitle;
    QVariantList runNotes;
    QString runNotesTitle;

    friend bool operator==(const ChangesState&, const ChangesState&) = default;
};

// The options card's switches, schedule and watch notice. The patterns are
// a list of their own, so that the chips are rebuilt only when it changes.
struct OptionsState {
    Q_GADGET
    QML_VALUE_TYPE(optionsState)
    Q_PROPERTY(bool watch MEMBER watch)
    Q_PROPERTY(QString watchDetail MEMBER watchDetail)
    Q_PROPERTY(QString watchNotice MEMBER watchNotice)
    Q_PROPERTY(int scheduleIndex MEMBER scheduleIndex)
    Q_PROPERTY(QStringList scheduleLabels MEMBER scheduleLabels)
    Q_PROPERTY(bool useTrash MEMBER useTrash)

public:
    bool watch = false;
    QString watchDetail;
    QString watchNotice;
    int scheduleIndex = 0;
    QStringList scheduleLabels;
    bool useTrash = false;

    friend bool operator==(const OptionsState&, const OptionsState&) = default;
};

// The cards of a pair in its state. `now` is Unix seconds and `locale` the
// user's locale name (for the subtitle's "Last synced ..."); `stopping` is
// set once the user stopped the running preview or sync; `home` is the
// folder the tiles write as "~"; `showAll` is the change list's toggle.
HeaderState headerState(const SyncPair& pair, const PairRuntime& state, double now, const QString& locale,
                        bool stopping);
BridgeState bridgeState(const SyncPair& pair, const PairRuntime& state, const TreeSummaries& summaries,
                        const QString& home);
ChangesState changesState(const SyncPair& pair, const PairRuntime& state, bool showAll,
                          const TreeSummaries& summaries = {});
OptionsState optionsState(const SyncPair& pair, const PairRuntime& state);
TreeSummaries treeSummaries(const PairRuntime& state);

}  // namespace kolvar::app
