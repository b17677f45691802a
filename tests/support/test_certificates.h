#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A certificate authority made for one test run, and the server certificates it signs, written as
// PEM files in a folder of its own that goes with it.
class TestCertificateAuthority {
public:
    struct Issued {
        QString certificatePath;
        QString keyPath;
    };

    explicit TestCertificateAuthority(const QString& name);
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    // The authority's own certificate.
    QString certificatePath() const { return caPath; }

    // A server certificate for `hosts` (IP addresses or DNS names), valid from `firstDay` to
    // `lastDay`, counted in days from now (negative: in the past).
    Issued issue(const QString& fileStem, const QStringList& hosts, int firstDay = -1, int lastDay = 30);

private:
    struct Keys;
    QTemporaryDir folder;
    std::unique_ptr<Keys> keys;
    QString caPath;
    long serial = 1;
};
