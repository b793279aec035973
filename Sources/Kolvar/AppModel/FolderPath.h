#pragma once

#include <QString>
#include <QUrl>
#include <string>
#include <string_view>

namespace kolvar::folderpath {

// A folder's path as the model keeps it. On Linux a path is bytes and need
// not be UTF-8; the model keeps it as a QString in which every byte that is
// not part of valid UTF-8 stands as the lone surrogate U+DC80..U+DCFF
// ("surrogateescape"), so the exact bytes come back for the disk. Such a
// string is never shown as it is: `displayText` writes those bytes as "\xFF".
//
// Every path that reaches the model from outside (the command line, D-Bus,
// the folder chooser, pairs.json) comes in through `fromBytes`, and every
// path that goes to the disk goes out through `toBytes`: QFile::decodeName
// would turn such bytes into U+FFFD, and a pair would then sync another
// folder.

QString fromBytes(std::string_view bytes);
std::string toBytes(const QString& path);
// True when the path's bytes are valid UTF-8: it holds no escaped byte.
bool isText(const QString& path);
// The path for a person: escaped bytes, control characters and backslashes
// written as "\xFF", "\n", "\\". Never used again as a path.
QString displayText(const QString& path);

// The path of a local file URL (a folder chosen or dropped), its
// percent-encoded bytes kept exactly; QUrl::toLocalFile would replace those
// that are not UTF-8.
QString fromLocalUrl(const QUrl& url);
// A file URL for the path, every byte of it kept.
QUrl toLocalUrl(const QString& path);

}  // namespace kolvar::folderpath
