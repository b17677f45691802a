#pragma once

#include "real_servers.h"
#include "reference_service.h"
#include "test_certificates.h"

#include <QString>
#include <QStringList>

// A company's service as a manager on a mobile link meets it: the reference service with a company
// of --company-size clients (1,000), nginx in front of it over TLS (connections kept as nginx keeps
// them by default, gzip), and the tests' link emulator in front of nginx, --delay-ms each way (150)
// at --rate bytes a second each way (125,000; 0: no limit). The run trusts the bench's own
// certificate authority.
class MobileLink {
public:
    explicit MobileLink(const QStringList& arguments);

    // All three are up; else says which did not start on the error output.
    bool isRunning() const;
    // The service through the link, and nginx straight, beside the link.
    QString url() const;
    QString frontUrl() const { return front.baseUrl(); }
    QString certificateAuthorityPath() const { return authority.certificatePath(); }

    const QString companySize;
    const QString delay;
    const QString rate;

    TestCertificateAuthority authority;
    ReferenceService service;
    NginxFront front;
    LinkProxy link;
};
