#include "winx/VersionBlock.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

namespace winx
{
namespace
{
std::uint16_t Read16(std::span<const BYTE> b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::size_t Align4(std::size_t at)
{
    return (at + 3) & ~std::size_t(3);
}

struct SNode
{
    std::size_t end = 0;
    QString key;
    std::size_t valueStart = 0;
    std::size_t valueSize = 0;
    bool text = false;
    std::size_t childrenStart = 0;
};

// One node starting at `start`, which must end by `limit`. Offsets are from the block's start, which
// the format keeps 32-bit aligned.
bool ParseNode(std::span<const BYTE> block, std::size_t start, std::size_t limit, SNode& node)
{
    if (limit > block.size() || start > limit || limit - start < 6)
        return false;
    const std::size_t length = Read16(block, start);
    if (length < 6 || length > limit - start)
        return false;
    node.end = start + length;
    const std::size_t valueLength = Read16(block, start + 2);
    node.text = Read16(block, start + 4) == 1;

    std::size_t at = start + 6;
    node.key.clear();
    for (;; at += 2)
    {
        if (node.end - at < 2)
            return false; // the key has no terminator inside the node
        const char16_t c = Read16(block, at);
        if (c == 0)
            break;
        node.key.append(QChar(c));
    }
    at = std::min(Align4(at + 2), node.end);
    // Text values count 16-bit characters; some writers count bytes instead, so only the node's end bounds
    // it.
    const std::size_t wanted = node.text ? valueLength * 2 : valueLength;
    node.valueStart = at;
    node.valueSize = std::min(wanted, node.end - at);
    node.childrenStart = std::min(Align4(at + node.valueSize), node.end);
    return true;
}
} // namespace

bool QueryVersionValue(std::span<const BYTE> block, const QString& path, SVersionValue& value)
{
    value = {};
    SNode node;
    if (!ParseNode(block, 0, block.size(), node))
        return false;
    const QStringList parts = path.split(u'\\', Qt::SkipEmptyParts);
    for (const QString& part : parts)
    {
        bool found = false;
        std::size_t at = node.childrenStart;
        const std::size_t end = node.end;
        while (at < end && end - at >= 6)
        {
            SNode child;
            if (!ParseNode(block, at, end, child))
                return false;
            if (child.key.compare(part, Qt::CaseInsensitive) == 0)
            {
                node = child;
                found = true;
                break;
            }
            at = Align4(child.end);
        }
        if (!found)
            return false;
    }
    value.bytes = block.subspan(node.valueStart, node.valueSize);
    value.text = node.text;
    return true;
}

bool ReadFixedFileInfo(std::span<const BYTE> block, VS_FIXEDFILEINFO& info)
{
    info = {};
    SVersionValue value;
    if (!QueryVersionValue(block, QStringLiteral("\\"), value) ||
        value.bytes.size() < sizeof(VS_FIXEDFILEINFO))
        return false;
    VS_FIXEDFILEINFO read;
    std::memcpy(&read, value.bytes.data(), sizeof read);
    if (read.dwSignature != kFixedFileInfoSignature)
        return false;
    info = read;
    return true;
}

std::vector<std::pair<WORD, WORD>> ReadTranslations(std::span<const BYTE> block)
{
    std::vector<std::pair<WORD, WORD>> pairs;
    SVersionValue value;
    if (!QueryVersionValue(block, QStringLiteral("\\VarFileInfo\\Translation"), value))
        return pairs;
    for (std::size_t at = 0; at + 4 <= value.bytes.size(); at += 4)
        pairs.emplace_back(Read16(value.bytes, at), Read16(value.bytes, at + 2));
    return pairs;
}

QString ReadVersionString(std::span<const BYTE> block, const QString& path)
{
    SVersionValue value;
    if (!QueryVersionValue(block, path, value))
        return {};
    QString text;
    for (std::size_t at = 0; at + 2 <= value.bytes.size(); at += 2)
    {
        const char16_t c = Read16(value.bytes, at);
        if (c == 0)
            break;
        text.append(QChar(c));
    }
    return text;
}
} // namespace winx
