#pragma once

#include <QByteArray>
#include <QString>

// An answer's body sent with "Content-Encoding: gzip", decoded. Anything but one whole gzip stream
// fails, as does a stream that would decode to more than `limit` bytes: a small body may not
// expand into one that exhausts memory.
struct GunzippedBody {
    QByteArray bytes;
    // Empty when the body was decoded.
    QString failure;
};

GunzippedBody gunzipBody(const QByteArray& compressed, qint64 limit);
