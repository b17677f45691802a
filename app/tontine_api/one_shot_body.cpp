/*
 * Serves a byte array front to back, once: readData advances `position`, and nothing moves it
 * back.
 */
#include "one_shot_body.h"

#include <algorithm>
#include <cstring>

OneShotBody::OneShotBody(QByteArray data, QObject* parent) : QIODevice(parent), content(std::move(data))
{
    open(QIODevice::ReadOnly);
}

qint64 OneShotBody::bytesAvailable() const
{
    // Adds what QIODevice has buffered but not yet handed out; `position` is already past those
    // bytes.
    return content.size() - position + QIODevice::bytesAvailable();
}

bool OneShotBody::atEnd() const
{
    return position >= content.size() && QIODevice::bytesAvailable() == 0;
}

qint64 OneShotBody::readData(char* data, qint64 maxSize)
{
    const qint64 count = std::min<qint64>(maxSize, content.size() - position);
    // -1 marks the end; 0 means bytes remain but none were asked for.
    if (count <= 0)
        return position >= content.size() ? -1 : 0;
    std::memcpy(data, content.constData() + position, size_t(count));
    position += count;
    return count;
}
