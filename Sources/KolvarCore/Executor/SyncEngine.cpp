#include "Executor/SyncEngine.h"

#include <exception>
#include <future>

#include "Executor/BaselineFile.h"
#include "FileSystem/FileSystem.h"
#include "FileSystem/Paths.h"
#include "Planner/Planner.h"

namespace kolvar {

SyncEngine::SyncEngine(std::string left, std::string right, SyncMode mode, std::vector<std::string> excludes, bool useTrash,
                       std::optional<std::string> baselinePath)
    : SyncEngine(std::move(left), std::move(right), mode, std::move(excludes), useTrash, std::move(baselinePath),
                 FileSystem::standard())
{
}

SyncEngine::SyncEngine(std::string left, std::string right, SyncMode mode, std::vector<std::string> excludes, bool useTrash,
                       std::optional<std::string> baselinePath, FileSystem& fileSystem)
    : left_(std::move(left)),
      right_(std::move(right)),
      mode_(mode),
      scanner_(std::move(excludes), fileSystem),
      useTrash_(useTrash),
      baselinePath_(std::move(baselinePath)),
      fileSystem_(&fileSystem)
{
}

void SyncEngine::validate() const
{
    const std::string left = paths::resolve(left_) + "/";
    const std::string right = paths::resolve(right_) + "/";
    if (left == right) throw SyncError::sameFolder();
    if (left.starts_with(right) || right.starts_with(left)) throw SyncError::nested();
}

SyncPlan SyncEngine::preview(const CancelCheck& isCancelled) const
{
    validate();
    // Both folders are scanned at once, the right one on a second thread.
    // The left one's error wins, so a missing left folder is the error
    // reported when both are missing.
    auto rightScan = std::async(std::launch::async, [&] { return scanner_.scan(right_, isCancelled); });
    Tree left;
    std::exception_ptr leftError;
    try {
        left = scanner_.scan(left_, isCancelled);
    } catch (...) {
        leftError = std::current_exception();
    }
    Tree right;
    try {
        right = rightScan.get();
    } catch (...) {
        if (!leftError) throw;
    }
    if (leftError) std::rethrow_exception(leftError);

    std::optional<Tree> baseline;
    if (mode_ == SyncMode::twoWay) baseline = loadBaseline();
    return Planner::plan(mode_, std::move(left), std::move(right), baseline);
}

SyncOutcome SyncEngine::run(const SyncPlan& plan, const CancelCheck& isCancelled, const ProgressHandler& progress) const
{
    SyncOutcome outcome = Executor(left_, right_, useTrash_, *fileSystem_).run(plan, isCancelled, progress);
    if (mode_ != SyncMode::twoWay) return outcome;

    // The new baseline: what is even on both sides now, with the left values.
    const Tree left = scanner_.scan(left_);
    const Tree right = scanner_.scan(right_);
    Tree baseline;
    baseline.reserve(left.size());
    for (const auto& [path, entry] : left) {
        auto other = right.find(path);
        if (other != right.end() && entry.matches(other->second)) baseline.emplace(path, entry);
    }
    saveBaseline(baseline);
    return outcome;
}

std::optional<Tree> SyncEngine::loadBaseline() const
{
    if (!baselinePath_) return std::nullopt;
    std::string text;
    if (!fileSystem_->readFile(*baselinePath_, text)) return std::nullopt;
    return BaselineFile::decode(text);
}

void SyncEngine::saveBaseline(const Tree& tree) const
{
    if (!baselinePath_) return;
    const Place file = Place::ofPath(*baselinePath_);
    fileSystem_->createDirectories({file.folder, {}});
    fileSystem_->writeFileAtomically(*baselinePath_, BaselineFile::encode(tree));
}

}  // namespace kolvar
