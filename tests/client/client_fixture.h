#pragma once

#include "outcome.h"
#include "scripted_peer.h"
#include "test_fixtures.h"

#include <QVBoxLayout>
#include <QWidget>

#include <deque>
#include <map>

// A shown window for one client page, against a scripted peer that answers by path: first from the
// path's queue, then with the path's standing answer, else 404.
struct ClientFixture {
    ScriptedPeer peer;
    std::unique_ptr<TontineApi> api;
    PathRoutes routes;
    std::map<QByteArray, std::deque<ScriptedPeer::Answer>>& queued = routes.queued;
    std::map<QByteArray, ScriptedPeer::Answer>& standing = routes.standing;
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);

    explicit ClientFixture(LinkTimings timings = {}) : api(apiFor(peer, nullptr, timings))
    {
        peer.setFallback(routes.handler());
        layout->setContentsMargins(0, 0, 0, 0);
        window.resize(1280, 720);
        window.show();
    }
    // Every request ends before the api goes: a request still under way then would leave the
    // coroutine that waits for it suspended for ever.
    ~ClientFixture()
    {
        peer.setFallback([](const RecordedRequest&) { return ScriptedPeer::json(503, R"({"error":"Fin"})"); });
        for (;;) {
            while (peer.heldCount() > 0)
                peer.releaseHeld(ScriptedPeer::json(503, R"({"error":"Fin"})"));
            // A request sent now ends after the answers already sent; answers may start new requests.
            const qsizetype before = peer.requests.size();
            outcomeOf(api->groups());
            QCoreApplication::processEvents();
            if (peer.requests.size() == before + 1 && peer.heldCount() == 0)
                break;
        }
    }
    void answerOnce(const QByteArray& path, const ScriptedPeer::Answer& answer) { queued[path].push_back(answer); }
    void answerAlways(const QByteArray& path, const QByteArray& body, int status = 200)
    {
        standing[path] = ScriptedPeer::json(status, body);
    }
    template <typename Page> Page* hold(Page* page)
    {
        layout->addWidget(page);
        page->show();
        return page;
    }
    QList<RecordedRequest> requestsTo(const QByteArray& path) const { return peer.requestsTo(path); }
};

inline const QByteArray dashboardPath = "/api/tontine/dashboard";
inline const QByteArray groupsPath = "/api/tontine/groups";
inline const QByteArray operationsPath = "/api/tontine/operations";
inline const QByteArray loansPath = "/api/tontine/direct-loans";
