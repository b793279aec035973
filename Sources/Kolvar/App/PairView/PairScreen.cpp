/*
 * Holds one pair's screen state. It reads the pair and its runtime state from the AppModel when
 * told they changed, keeps copies in pair_ and state_, and rebuilds the four card values and the
 * change, stat-tile and history lists in refreshCards. Pair changes go straight to refreshPair.
 * Runtime notices go through the single-shot stateRead_ timer to refreshState, which recomputes
 * the tree summaries only when the plan object changes. The assign helper emits a card's signal
 * only when its new value differs from the old one.
 */
#include "PairView/PairScreen.h"

#include <QDateTime>
#include <QDir>
#include <algorithm>

#include "KolvarApp/ShellTexts.h"
#include "PairView/FolderTileRules.h"
#include "PairView/OptionsRules.h"
#include "Theme/Clock.h"
#include "Theme/Format.h"
#include "FolderPath.h"

namespace kolvar::app {

namespace {

// Assigns `next` and notifies only when the card's value differs, so that a
// progress report redraws the bridge card and nothing else.
template <typename Value, typename Signal>
void assign(PairScreen* screen, Value& current, Value next, Signal signal)
{
    // Relies on the defaulted operator== of each card struct.
    if (current == next) return;
    current = std::move(next);
    emit(screen->*signal)();
}

}  // namespace

PairScreen::PairScreen(QObject* parent) : QObject(parent)
{
    // Summaries start from an empty state, so the tiles have their no-plan text before any model
    // is set.
    summaries_ = treeSummaries(state_);
    stateRead_.setSingleShot(true);
    connect(&stateRead_, &QTimer::timeout, this, &PairScreen::refreshState);
    // Toggling show-all and clock ticks keep the same plan, so they rebuild with samePlan true;
    // the ticks keep the subtitle's "Last synced" age current.
    connect(&changes_, &ChangeListModel::showAllChanged, this, [this] { refreshCards(true); });
    connect(&Clock::shared(), &Clock::ticked, this, [this] { refreshCards(true); });
}

void PairScreen::setModel(AppModel* model)
{
    if (model == model_) return;
    // Drops every connection from the old model to this screen before switching, so its notices
    // stop arriving.
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    if (model_) {
        connect(model_, &AppModel::pairsChanged, this, &PairScreen::refreshPair);
        connect(model_, &AppModel::runtimeChanged, this, &PairScreen::stateReported);
    }
    // Reads the pair before the state, so the cards built from the state see the new model's pair.
    refreshPair();
    refreshState();
    emit modelChanged();
}

void PairScreen::stateReported(const QUuid& id)
{
    // Ignores notices for other pairs, and notices that come while a read is already pending,
    // since that read will see their state.
    if (!id_ || id != *id_ || stateRead_.isActive()) return;
    // Each read copies the whole plan (tens of milliseconds for 100,000
    // changes), so while a plan is applied, and only progress moves,
    // reports are gathered for a tenth of a second.
    stateRead_.start(bridge_.syncing ? 100 : 0);
}

QString PairScreen::pairId() const
{
    return id_ ? id_->toString(QUuid::WithoutBraces).toUpper() : QString();
}

void PairScreen::setPairId(const QString& id)
{
    const QUuid parsed = QUuid::fromString(id);
    // Text that does not parse gives a null QUuid, which leaves no id, so nothing is shown.
    id_ = parsed.isNull() ? std::nullopt : std::optional<QUuid>(parsed);
    // A newly chosen pair has not been stopped from this screen.
    stopping_ = false;
    refreshPair();
    refreshState();
    emit pairIdChanged();
}

void PairScreen::refreshPair()
{
    // Snapshots existence and patterns first, so that their signals fire only when they really
    // change.
    const bool existed = exists();
    const QStringList excludesBefore = excludes();
    pair_ = id_ && model_ ? model_->pair(*id_) : std::nullopt;
    history_.setHistory(pair_ ? pair_->history : std::vector<RunRecord>{});
    refreshCards(true);
    if (exists() != existed) emit existsChanged();
    if (excludes() != excludesBefore) emit excludesChanged();
}

void PairScreen::refreshState()
{
    PairRuntime next = id_ && model_ ? model_->state(*id_) : PairRuntime{};
    // Compares plan identity, not contents; an unchanged plan keeps its summaries, which are
    // costly to rework.
    const bool samePlan = next.plan.isSameObject(state_.plan);
    // Once the run has ended, the stop flag is cleared so the next run's Stop button works.
    if (!next.isBusy()) stopping_ = false;
    state_ = std::move(next);
    if (!samePlan) summaries_ = treeSummaries(state_);
    refreshCards(samePlan);
}

void PairScreen::refreshCards(bool samePlan)
{
    // With no pair the change list and stat tiles are built in mirror mode.
    const SyncMode mode = pair_ ? pair_->mode : SyncMode::mirror;
    changes_.setPlan(state_.plan ? &*state_.plan : nullptr, mode, samePlan);
    if (state_.plan) statTiles_.setTiles(ChangesCardRules::statTiles(*state_.plan, pair_ && pair_->useTrash, mode));
    else statTiles_.setTiles({});

    // Without a pair every card returns to its default value, which signals only the cards that
    // held something.
    if (!pair_) {
        assign(this, header_, HeaderState{}, &PairScreen::headerChanged);
        assign(this, bridge_, BridgeState{}, &PairScreen::bridgeChanged);
        assign(this, changesCard_, ChangesState{}, &PairScreen::changesCardChanged);
        assign(this, options_, OptionsState{}, &PairScreen::optionsChanged);
        return;
    }
    assign(this, header_, headerState(*pair_, state_, Clock::shared().now(), Format::userLocale(), stopping_),
           &PairScreen::headerChanged);
    assign(this, bridge_, bridgeState(*pair_, state_, summaries_, QDir::homePath()), &PairScreen::bridgeChanged);
    assign(this, changesCard_, changesState(*pair_, state_, changes_.showAll(), summaries_), &PairScreen::changesCardChanged);
    assign(this, options_, optionsState(*pair_, state_), &PairScreen::optionsChanged);
}

QString PairScreen::chosenFolder(const QUrl& url)
{
    if (!url.isLocalFile()) return {};
    QString path = folderpath::fromLocalUrl(url);
    // Drops one trailing slash except on the root "/".
    if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

QString PairScreen::droppedFolder(const QList<QUrl>& urls)
{
    return FolderTileRules::droppedFolder(urls).value_or(QString());
}

QString PairScreen::nameForSource(const QString& path) const
{
    // Renames only while the pair still has the default name; an empty path or no pair gives "".
    if (!pair_ || path.isEmpty() || pair_->name != SyncPair::defaultName()) return {};
    return nameOfFolder(path);
}

bool PairScreen::addsPattern(const QString& text) const
{
    return pair_ && OptionsRules::patternToAdd(text, pair_->excludes).has_value();
}

double PairScreen::contentYToShow(double top, double bottom, double contentY, double viewHeight,
                                  double contentHeight, double margin)
{
    // Example: top 500, bottom 560, contentY 0, viewHeight 400, contentHeight 1000, margin 20. The
    // bottom edge of 580 is past 400, so wanted is 180; 480 is not below 180; clamped to 0 through
    // 600, the result is 180.
    const double highest = std::max(0.0, contentHeight - viewHeight);
    double wanted = contentY;
    if (bottom + margin > contentY + viewHeight) wanted = bottom + margin - viewHeight;
    // Checked after the bottom, so a control taller than the view ends with its top in view.
    if (top - margin < wanted) wanted = top - margin;
    return std::clamp(wanted, 0.0, highest);
}

QString PairScreen::nameProblem(const QString& name)
{
    return ShellTexts::nameProblem(name);
}

void PairScreen::stop()
{
    // Does nothing when no model or pair is set or nothing is running.
    if (!model_ || !id_ || !state_.isBusy()) return;
    stopping_ = true;
    model_->cancel(*id_);
    // Rebuilds at once, so the header shows "Stopping…" without waiting for the model's next
    // notice.
    refreshCards(true);
}

int PairScreen::scheduleSeconds(int index)
{
    const auto schedule = OptionsRules::scheduleAt(index);
    // An index with no schedule gives -1; otherwise the schedule's seconds, cast to int.
    return schedule ? static_cast<int>(seconds(*schedule)) : -1;
}

}  // namespace kolvar::app
