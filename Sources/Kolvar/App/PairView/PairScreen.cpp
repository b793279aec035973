#include "PairView/PairScreen.h"

#include <QDateTime>
#include <QDir>

#include "PairView/ChangesCardRules.h"
#include "PairView/FlowConnectorRules.h"
#include "PairView/FolderTileRules.h"
#include "PairView/OptionsRules.h"
#include "PairView/PairHeaderRules.h"
#include "Theme/Format.h"

namespace kolvar::app {

namespace {

AppModel* screenModel = nullptr;

double nowSeconds()
{
    return QDateTime::currentMSecsSinceEpoch() / 1000.0;
}

const Tree* tree(const PairRuntime& state, Side side)
{
    if (!state.plan) return nullptr;
    return side == Side::left ? &state.plan->leftTree : &state.plan->rightTree;
}

}  // namespace

PairScreen::PairScreen(QObject* parent) : QObject(parent)
{
    leftSummary_ = rightSummary_ = FolderTileRules::summary(nullptr);
    stateRead_.setSingleShot(true);
    connect(&stateRead_, &QTimer::timeout, this, &PairScreen::refreshState);
    connect(&changes_, &ChangeListModel::showAllChanged, this, &PairScreen::changed);
    clock_.setInterval(20'000);
    connect(&clock_, &QTimer::timeout, this, &PairScreen::changed);
    clock_.start();
}

void PairScreen::listen()
{
    // A screen without a pair never touches a model.
    if (listening_) return;
    listening_ = true;
    AppModel& appModel = model();
    connect(&appModel, &AppModel::pairsChanged, this, &PairScreen::refreshPair);
    connect(&appModel, &AppModel::runtimeChanged, this, [this](const QUuid& id) {
        if (!id_ || id != *id_ || stateRead_.isActive()) return;
        // Each read copies the whole plan (tens of milliseconds for 100,000
        // changes), so while a plan is applied, and only progress moves,
        // reports are gathered for a tenth of a second.
        stateRead_.start(syncing() ? 100 : 0);
    });
}

AppModel& PairScreen::model()
{
    return screenModel ? *screenModel : AppModel::shared();
}

void PairScreen::setModel(AppModel* model)
{
    screenModel = model;
}

QString PairScreen::pairId() const
{
    return id_ ? id_->toString(QUuid::WithoutBraces).toUpper() : QString();
}

void PairScreen::setPairId(const QString& id)
{
    const QUuid parsed = QUuid::fromString(id);
    id_ = parsed.isNull() ? std::nullopt : std::optional<QUuid>(parsed);
    if (id_) listen();
    refreshPair();
    refreshState();
    emit pairIdChanged();
}

void PairScreen::refreshPair()
{
    const QStringList excludesBefore = excludes();
    pair_ = id_ ? model().pair(*id_) : std::nullopt;
    history_.setHistory(pair_ ? pair_->history : std::vector<RunRecord>{});
    refreshDerived(true);
    emit changed();
    if (excludes() != excludesBefore) emit excludesChanged();
}

void PairScreen::refreshState()
{
    PairRuntime next = id_ ? model().state(*id_) : PairRuntime{};
    const bool samePlan = next.plan.isSameObject(state_.plan);
    state_ = std::move(next);
    refreshDerived(samePlan);
    emit changed();
}

void PairScreen::refreshDerived(bool samePlan)
{
    const SyncMode mode = pair_ ? pair_->mode : SyncMode::mirror;
    changes_.setPlan(state_.plan ? &*state_.plan : nullptr, mode, samePlan);
    if (state_.plan) statTiles_.setTiles(ChangesCardRules::statTiles(*state_.plan, useTrash()));
    else statTiles_.setTiles({});
    if (!samePlan) {
        leftSummary_ = FolderTileRules::summary(tree(state_, Side::left));
        rightSummary_ = FolderTileRules::summary(tree(state_, Side::right));
    }
}

bool PairScreen::showsHistory() const
{
    return pair_ && PairHeaderRules::showsHistory(*pair_);
}

QString PairScreen::folderName(const QString& path)
{
    return FolderTileRules::folderName(path);
}

QString PairScreen::displayPath(const QString& path)
{
    return FolderTileRules::displayPath(path, QDir::homePath());
}

QString PairScreen::tileTooltip(bool hasPath)
{
    return FolderTileRules::tooltip(hasPath);
}

QString PairScreen::name() const
{
    return pair_ ? pair_->name : QString();
}

QString PairScreen::subtitle() const
{
    return pair_ ? PairHeaderRules::subtitle(*pair_, nowSeconds(), Format::userLocale()) : QString();
}

bool PairScreen::canCompare() const
{
    return pair_ && PairHeaderRules::canCompare(*pair_);
}

bool PairScreen::canSync() const
{
    return pair_ && PairHeaderRules::canSync(*pair_, state_.phase);
}

QString PairScreen::primaryTitle() const
{
    return PairHeaderRules::primaryTitle(state_.phase);
}

QString PairScreen::confirmationTitle() const
{
    return PairHeaderRules::confirmationTitle(PairHeaderRules::removals(state_));
}

QString PairScreen::confirmationMessage() const
{
    return PairHeaderRules::confirmationMessage();
}

QString PairScreen::mode() const
{
    return QString::fromLatin1(toText(pair_ ? pair_->mode : SyncMode::mirror));
}

QString PairScreen::leftRole() const
{
    return PairHeaderRules::role(pair_ ? pair_->mode : SyncMode::mirror, Side::left);
}

QString PairScreen::rightRole() const
{
    return PairHeaderRules::role(pair_ ? pair_->mode : SyncMode::mirror, Side::right);
}

QString PairScreen::leftPath() const
{
    return pair_ ? pair_->leftPath.value_or(QString()) : QString();
}

QString PairScreen::rightPath() const
{
    return pair_ ? pair_->rightPath.value_or(QString()) : QString();
}

QString PairScreen::arrowSymbol() const
{
    return FlowConnectorRules::arrowSymbol(pair_ ? pair_->mode : SyncMode::mirror);
}

bool PairScreen::swapShown() const
{
    return FlowConnectorRules::swapShown(pair_ ? pair_->mode : SyncMode::mirror);
}

bool PairScreen::swapEnabled() const
{
    return FlowConnectorRules::swapEnabled(pair_ ? pair_->mode : SyncMode::mirror, syncing());
}

bool PairScreen::showsProgress() const
{
    return PairHeaderRules::showsProgress(state_);
}

double PairScreen::progressFraction() const
{
    return state_.progress ? state_.progress->fraction() : 0.0;
}

QString PairScreen::progressPath() const
{
    return state_.progress ? QString::fromStdString(state_.progress->currentPath) : QString();
}

QString PairScreen::progressCount() const
{
    return state_.progress ? PairHeaderRules::progressCount(*state_.progress) : QString();
}

int PairScreen::content() const
{
    if (!pair_) return Nothing;
    return static_cast<int>(ChangesCardRules::content(*pair_, state_));
}

QString PairScreen::changesDetail() const
{
    return ChangesCardRules::detail(state_);
}

QString PairScreen::needsFoldersText() const
{
    return ChangesCardRules::needsFoldersText();
}

QString PairScreen::comparingText() const
{
    return ChangesCardRules::comparingText();
}

bool PairScreen::showsToggle() const
{
    return state_.plan && ChangesCardRules::showsToggle(state_.plan->changes.size());
}

QString PairScreen::toggleTitle() const
{
    return ChangesCardRules::toggleTitle(state_.plan ? state_.plan->changes.size() : 0, changes_.showAll());
}

QString PairScreen::watchDetail() const
{
    return OptionsRules::watchDetail(pair_ ? pair_->mode : SyncMode::mirror);
}

QString PairScreen::watchNotice() const
{
    return pair_ ? OptionsRules::watchNotice(*pair_, state_) : QString();
}

int PairScreen::scheduleIndex() const
{
    return OptionsRules::scheduleIndex(pair_ ? pair_->schedule : Schedule::off);
}

QStringList PairScreen::scheduleLabels() const
{
    return OptionsRules::scheduleLabels();
}

void PairScreen::setName(const QString& name)
{
    if (id_) model().update(*id_, [&](SyncPair& pair) { pair.name = name; });
}

void PairScreen::choose(Side side, const QUrl& folder)
{
    if (!id_ || !folder.isLocalFile()) return;
    QString path = folder.toLocalFile();
    if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    model().update(*id_, [&](SyncPair& pair) {
        if (side == Side::right) {
            pair.rightPath = path;
            return;
        }
        pair.leftPath = path;
        if (pair.name == QStringLiteral("New pair")) pair.name = lastPathComponent(path);
    });
}

void PairScreen::chooseLeft(const QUrl& folder)
{
    choose(Side::left, folder);
}

void PairScreen::chooseRight(const QUrl& folder)
{
    choose(Side::right, folder);
}

bool PairScreen::dropOnLeft(const QList<QUrl>& urls)
{
    const auto folder = FolderTileRules::droppedFolder(urls);
    if (folder) choose(Side::left, QUrl::fromLocalFile(*folder));
    return folder.has_value();
}

bool PairScreen::dropOnRight(const QList<QUrl>& urls)
{
    const auto folder = FolderTileRules::droppedFolder(urls);
    if (folder) choose(Side::right, QUrl::fromLocalFile(*folder));
    return folder.has_value();
}

void PairScreen::swap()
{
    if (id_) model().update(*id_, [](SyncPair& pair) { std::swap(pair.leftPath, pair.rightPath); });
}

void PairScreen::selectMode(const QString& mode)
{
    const auto parsed = syncModeFromText(mode.toStdString());
    if (id_ && parsed) model().update(*id_, [&](SyncPair& pair) { pair.mode = *parsed; });
}

void PairScreen::setWatch(bool watch)
{
    if (id_) model().update(*id_, [&](SyncPair& pair) { pair.watch = watch; });
}

void PairScreen::setScheduleIndex(int index)
{
    const auto schedule = OptionsRules::scheduleAt(index);
    if (id_ && schedule) model().update(*id_, [&](SyncPair& pair) { pair.schedule = *schedule; });
}

void PairScreen::setUseTrash(bool useTrash)
{
    if (id_) model().update(*id_, [&](SyncPair& pair) { pair.useTrash = useTrash; });
}

bool PairScreen::addPattern(const QString& text)
{
    if (!id_ || !pair_) return false;
    const auto pattern = OptionsRules::patternToAdd(text, pair_->excludes);
    if (!pattern) return false;
    model().update(*id_, [&](SyncPair& pair) { pair.excludes.append(*pattern); });
    return true;
}

void PairScreen::removePattern(const QString& pattern)
{
    if (id_) model().update(*id_, [&](SyncPair& pair) { pair.excludes.removeAll(pattern); });
}

void PairScreen::compare()
{
    if (id_) model().preview(*id_);
}

void PairScreen::stop()
{
    if (id_) model().cancel(*id_);
}

bool PairScreen::requestSync()
{
    if (!pair_ || !canSync()) return false;
    if (PairHeaderRules::needsConfirmation(*pair_, state_)) return true;
    model().sync(pair_->id, AppModel::manualTrigger);
    return false;
}

void PairScreen::confirmSync()
{
    if (id_) model().sync(*id_, AppModel::manualTrigger);
}

}  // namespace kolvar::app
