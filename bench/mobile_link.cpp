/*
 * Chains three local servers, each pointed at the port of the one before: the service, nginx with
 * TLS, then the emulated link that clients connect to.
 */
#include "mobile_link.h"

#include "bench_support.h"

#include <QSslConfiguration>
#include <QUrl>

#include <cstdio>

namespace {

// The front's certificate, issued by the bench's authority, which the run then trusts.
TestCertificateAuthority::Issued trustedCertificate(TestCertificateAuthority& authority)
{
    // The name must match the host in url(); the port plays no part in that check.
    const auto certificate = authority.issue(QStringLiteral("front"), {QStringLiteral("127.0.0.1")});
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Added to a copy of the default settings, so authorities already there stay; nothing changes
    // until the copy is set back.
    tls.addCaCertificates(authority.certificatePath());
    QSslConfiguration::setDefaultConfiguration(tls);
    return certificate;
}

}

// Members are built in the header's declaration order, and later ones read earlier ones, so
// reordering those declarations would use unbuilt members.
MobileLink::MobileLink(const QStringList& arguments)
    : companySize(argument(arguments, QStringLiteral("--company-size"), QStringLiteral("1000"))),
      delay(argument(arguments, QStringLiteral("--delay-ms"), QStringLiteral("150"))),
      rate(argument(arguments, QStringLiteral("--rate"), QStringLiteral("125000"))),
      authority(QStringLiteral("Autorité du banc d’essai")),
      service(QStringList{QStringLiteral("--company-size"), companySize}),
      front(trustedCertificate(authority), QUrl(service.baseUrl()).port(), NginxFront::Settings{75, 1000}),
      link(front.port(), {QStringLiteral("--delay-ms"), delay, QStringLiteral("--rate"), rate})
{
}

bool MobileLink::isRunning() const
{
    if (service.isRunning() && front.isRunning() && link.isRunning())
        return true;
    std::fprintf(stderr, "the service, nginx or the link did not start: %s\n", qPrintable(front.errorLog()));
    return false;
}

QString MobileLink::url() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(link.port());
}
