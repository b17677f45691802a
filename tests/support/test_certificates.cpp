#include "test_certificates.h"

#include <QHostAddress>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace {

struct FreeKey {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct FreeCertificate {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = std::unique_ptr<EVP_PKEY, FreeKey>;
using Certificate = std::unique_ptr<X509, FreeCertificate>;

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what);
}

Key newKey()
{
    Key key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key");
    return key;
}

void addExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, value);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

Certificate newCertificate(long serial, const QString& commonName, EVP_PKEY* key, int firstDay, int lastDay)
{
    Certificate certificate(X509_new());
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), long(firstDay) * 86400);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), long(lastDay) * 86400);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    const QByteArray utf8 = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(utf8.constData()), -1,
                               -1, 0);
    return certificate;
}

void writePem(const QString& path, X509* certificate, EVP_PKEY* key)
{
    BIO* file = BIO_new_file(path.toLocal8Bit().constData(), "w");
    check(file != nullptr, "file");
    const bool written = certificate ? PEM_write_bio_X509(file, certificate) == 1
                                     : PEM_write_bio_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    BIO_free(file);
    check(written, "PEM");
}

}

struct TestCertificateAuthority::Keys {
    Key key;
    Certificate certificate;
};

TestCertificateAuthority::TestCertificateAuthority(const QString& name) : keys(std::make_unique<Keys>())
{
    keys->key = newKey();
    keys->certificate = newCertificate(serial++, name, keys->key.get(), -1, 365);
    X509* ca = keys->certificate.get();
    X509_set_issuer_name(ca, X509_get_subject_name(ca));
    addExtension(ca, ca, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(ca, ca, NID_subject_key_identifier, "hash");
    check(X509_sign(ca, keys->key.get(), EVP_sha256()) > 0, "sign");
    caPath = folder.filePath(QStringLiteral("ca.pem"));
    writePem(caPath, ca, nullptr);
}

TestCertificateAuthority::~TestCertificateAuthority() = default;

TestCertificateAuthority::Issued TestCertificateAuthority::issue(const QString& fileStem, const QStringList& hosts,
                                                                 int firstDay, int lastDay)
{
    Key key = newKey();
    Certificate certificate = newCertificate(serial++, hosts.value(0), key.get(), firstDay, lastDay);
    X509* server = certificate.get();
    X509* ca = keys->certificate.get();
    X509_set_issuer_name(server, X509_get_subject_name(ca));
    QStringList names;
    for (const QString& host : hosts)
        names << (QHostAddress(host).isNull() ? QStringLiteral("DNS:") : QStringLiteral("IP:")) + host;
    addExtension(server, ca, NID_subject_alt_name, names.join(u',').toLatin1().constData());
    addExtension(server, ca, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(server, ca, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExtension(server, ca, NID_ext_key_usage, "serverAuth");
    addExtension(server, ca, NID_authority_key_identifier, "keyid");
    check(X509_sign(server, keys->key.get(), EVP_sha256()) > 0, "sign");
    Issued issued{folder.filePath(fileStem + QStringLiteral(".pem")), folder.filePath(fileStem + QStringLiteral(".key"))};
    writePem(issued.certificatePath, server, nullptr);
    writePem(issued.keyPath, nullptr, key.get());
    return issued;
}
