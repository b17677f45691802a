#include "gzip_body.h"

#include <zlib.h>

namespace {

GunzippedBody failed(z_stream& stream, const QString& why)
{
    inflateEnd(&stream);
    return {{}, why};
}

}

GunzippedBody gunzipBody(const QByteArray& compressed, qint64 limit)
{
    z_stream stream{};
    // 16 + the largest window: a gzip header and trailer around the deflate stream.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return {{}, QStringLiteral("the decoder could not start")};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());

    QByteArray decoded;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = uInt(buffer.size());
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            return failed(stream, result == Z_BUF_ERROR ? QStringLiteral("the compressed body is cut short")
                                                        : QStringLiteral("the compressed body is unreadable"));
        const qsizetype produced = buffer.size() - qsizetype(stream.avail_out);
        if (decoded.size() + produced > limit)
            return failed(stream, QStringLiteral("the body decodes to more than %1 bytes").arg(limit));
        decoded.append(buffer.constData(), produced);
        if (result == Z_OK && stream.avail_in == 0 && produced == 0)
            return failed(stream, QStringLiteral("the compressed body is cut short"));
    }
    if (stream.avail_in != 0)
        return failed(stream, QStringLiteral("bytes follow the compressed body"));
    inflateEnd(&stream);
    return {decoded, {}};
}
