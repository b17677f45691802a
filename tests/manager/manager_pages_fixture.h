#pragma once

#include "scripted_peer.h"
#include "test_fixtures.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QCoreApplication>

#include <nlohmann/json.hpp>

#include <deque>
#include <map>

// A manager's window against a scripted peer that answers by method and path. A path without an
// answer queued gets its default, so that the pages' own loads never take a test's answers.
struct ManagerPagesFixture {
    MemoryStore store;
    ScriptedPeer peer;
    std::unique_ptr<TontineApi> api;
    Navigator navigator;
    std::map<QByteArray, std::deque<ScriptedPeer::Answer>> answers;
    std::map<QByteArray, ScriptedPeer::Answer> defaults;

    explicit ManagerPagesFixture(LinkTimings timings = {}) : api(apiFor(peer, &store, timings))
    {
        peer.setFallback([this](const RecordedRequest& request) {
            // An answer queued for the whole target (query included) first, then for the path.
            for (const QByteArray& exact :
                 {request.method + ' ' + request.target, request.method + ' ' + request.path()}) {
                auto& queue = answers[exact];
                if (!queue.empty()) {
                    ScriptedPeer::Answer next = queue.front();
                    queue.pop_front();
                    return next;
                }
            }
            const QByteArray key = request.method + ' ' + request.path();
            const auto found = defaults.find(key);
            return found != defaults.end() ? found->second : ScriptedPeer::json(404, R"({"error":"Introuvable"})");
        });
        defaults["GET /api/tontine/admin/direct-loans"] = ScriptedPeer::json(200, R"({"loans":[]})");
        defaults["POST /api/tontine/admin/operations"] = ScriptedPeer::json(201, R"({"ok":true})");
        defaults["POST /api/tontine/admin/direct-loans"] = ScriptedPeer::json(201, R"({"loan":{"id":50}})");
        defaults["POST /api/tontine/admin/direct-loans/41/repayments"] = ScriptedPeer::json(201, R"({"ok":true})");
        navigator.resize(1280, 720);
        // The window's root, so that pages pushed on top of it can go back.
        navigator.push(new QWidget);
        navigator.show();
    }

    void answer(const QByteArray& methodAndPath, const ScriptedPeer::Answer& next)
    {
        answers[methodAndPath].push_back(next);
    }

    QList<RecordedRequest> requests(const QByteArray& method, const QByteArray& path) const
    {
        return peer.requestsTo(path, method);
    }

    QList<RecordedRequest> posts() const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest& request : peer.requests)
            if (request.method == "POST")
                found.append(request);
        return found;
    }

    template <typename Page> Page* push(Page* page)
    {
        navigator.push(page);
        return page;
    }

    QString snack() { return snack_bar::current(&navigator); }

    static Json client() { return Json::parse(R"({"id":7,"code":"CL-0007","first_name":"Awa","last_name":"Diallo"})"); }
    static Json card() { return Json::parse(R"({"id":3,"code":"A12","client_id":7,"balance":15000.0})"); }
};
