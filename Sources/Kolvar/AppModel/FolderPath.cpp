/*
 * Converts between a path's raw bytes and the QString the model keeps. fromBytes decodes each
 * valid UTF-8 sequence and maps every other byte to U+DC00 plus the byte. toBytes undoes this unit
 * by unit, so a path read in returns to the disk as the same bytes. The other functions read the
 * same escaping to test a path, show it, or turn it to and from a file URL.
 */
#include "FolderPath.h"

#include "FileSystem/Paths.h"

namespace kolvar::folderpath {

namespace {

constexpr char16_t escapedBase = 0xDC00;

// Only units U+DC80..U+DCFF count as escaped bytes, that is bytes 0x80..0xFF.
bool isEscapedByte(char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }

// "\xFF" for the byte 0xFF.
QString hexEscape(unsigned byte)
{
    // Byte 0x1B gives "1b", padded and uppercased to "\x1B".
    return QLatin1String("\\x") + QString::number(byte, 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

// Standard UTF-8 in one to four bytes by code point range; U+00E9 gives 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

}  // namespace

QString fromBytes(std::string_view bytes)
{
    QString path;
    path.reserve(static_cast<qsizetype>(bytes.size()));
    while (!bytes.empty()) {
        const std::size_t length = paths::utf8SequenceLength(bytes);
        if (length == 0) {
            // A byte that starts no valid sequence is escaped alone: 0xFF becomes U+DCFF, and
            // decoding resumes at the next byte.
            path += QChar(static_cast<char16_t>(escapedBase + static_cast<unsigned char>(bytes[0])));
            bytes.remove_prefix(1);
        } else {
            // A whole valid sequence is decoded at once, never split.
            path += QString::fromUtf8(bytes.data(), static_cast<qsizetype>(length));
            bytes.remove_prefix(length);
        }
    }
    return path;
}

std::string toBytes(const QString& path)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(path.size()));
    const qsizetype size = path.size();
    for (qsizetype at = 0; at < size; ++at) {
        const char16_t unit = path.at(at).unicode();
        if (isEscapedByte(unit)) {
            bytes += static_cast<char>(unit - escapedBase);
        } else if (QChar::isHighSurrogate(unit) && at + 1 < size && QChar::isLowSurrogate(path.at(at + 1).unicode())) {
            // A surrogate pair is one code point above U+FFFF, written as a single four-byte
            // sequence.
            appendUtf8(bytes, QChar::surrogateToUcs4(unit, path.at(at + 1).unicode()));
            ++at;
        } else if (QChar::isSurrogate(unit)) {
            // A lone surrogate that no byte stands for cannot come from
            // fromBytes; it has no bytes of its own.
            appendUtf8(bytes, 0xFFFD);
        } else {
            appendUtf8(bytes, unit);
        }
    }
    return bytes;
}

bool isText(const QString& path)
{
    for (const QChar character : path) {
        if (isEscapedByte(character.unicode())) return false;
    }
    return true;
}

QString displayText(const QString& path)
{
    QString shown;
    shown.reserve(path.size());
    for (const QChar character : path) {
        const char16_t unit = character.unicode();
        if (isEscapedByte(unit)) {
            // U+DCFF is shown as "\xFF".
            shown += hexEscape(unit - escapedBase);
        } else if (unit == u'\n') {
            shown += QLatin1String("\\n");
        } else if (unit == u'\t') {
            shown += QLatin1String("\\t");
        } else if (unit == u'\\') {
            shown += QLatin1String("\\\\");
        } else if (unit < 0x20 || unit == 0x7F) {
            shown += hexEscape(unit);
        } else {
            shown += character;
        }
    }
    return shown;
}

QString fromLocalUrl(const QUrl& url)
{
    // FullyEncoded keeps the percent escapes, so non-UTF-8 bytes survive as bytes: "/a%FF" gives
    // '/', 'a', 0xFF, then "/a" followed by U+DCFF.
    const QByteArray encoded = url.path(QUrl::FullyEncoded).toLatin1();
    return fromBytes(QByteArray::fromPercentEncoding(encoded).toStdString());
}

QUrl toLocalUrl(const QString& path)
{
    const QByteArray bytes = QByteArray::fromStdString(toBytes(path));
    return QUrl::fromEncoded(QByteArrayLiteral("file://") + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

}  // namespace kolvar::folderpath
