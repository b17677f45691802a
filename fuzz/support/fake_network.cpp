#include "fake_network.h"

#include "fake_reply.h"

QNetworkReply* FakeNetwork::createRequest(Operation, const QNetworkRequest& request, QIODevice* body)
{
    sentCookies.append(request.rawHeader("cookie"));
    // The body is read as the HTTP client would send it.
    if (body)
        body->readAll();
    return new FakeReply(request, request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray(), answer, this);
}
