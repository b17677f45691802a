#pragma once

#include <QWidget>

class QNetworkAccessManager;
class QNetworkReply;

// A small mark, "Hors connexion", shown while the last attempt to reach the service failed: no
// answer came back at all (refused, cut, silent past its deadline). Any answer of the service, an
// error status included, clears it. It is about the link, not about the data: the screens still
// show the offline copy as they do.
class OfflineMark : public QWidget {
    Q_OBJECT
public:
    OfflineMark(QNetworkAccessManager& client, QWidget* parent = nullptr);

    bool isOffline() const { return offline; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void onFinished(QNetworkReply* reply);
    void settle();

    QNetworkAccessManager& client;
    // The last request to end met no answer.
    bool lastFailed = false;
    bool offline = false;
};
