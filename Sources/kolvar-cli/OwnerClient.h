#pragma once

#include <QString>
#include <iosfwd>
#include <memory>
#include <optional>

#include "CliCommands.h"
#include "CliOptions.h"
#include "StopRequest.h"

class OwnerPairsProxy;

namespace kolvar::cli {

// kolvar-cli's side of the owner service: while the app or the daemon owns
// the stored pairs, the pairs commands and `sync --pair` go to it over the
// D-Bus session bus (org.kolvar.Pairs.xml). It answers with data; the words
// are this side's, the same as without an owner.
//
// REQUIRES: a QCoreApplication; used on its thread.
class OwnerClient {
public:
    // A client when a process on the session bus serves the pairs of
    // `supportDir`; none when there is no bus, no such process, or it keeps
    // another folder's pairs.
    static std::optional<OwnerClient> find(const QString& supportDir);

    // Whether the owner serves `options.command`: the pairs commands and
    // `sync --pair`. A preview only reads and runs here.
    static bool serves(const CliOptions& options);

    // Runs the command in the owner. A sync that would remove many items
    // asks through `ask` and, when the user agrees, asks the owner again.
    // A request on `stop` while a sync runs stops it in the owner; the
    // status is then the one a sync stopped in this process gives.
    int run(const CliOptions& options, std::ostream& out, std::ostream& err, const AskUser& ask,
            StopRequest& stop) const;

private:
    OwnerClient(std::shared_ptr<OwnerPairsProxy> proxy, QString supportDir);

    int sync(const CliOptions& options, std::ostream& out, std::ostream& err, const AskUser& ask,
             StopRequest& stop) const;

    std::shared_ptr<OwnerPairsProxy> proxy_;
    QString supportDir_;
};

}  // namespace kolvar::cli
