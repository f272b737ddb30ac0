/*
 * Keeps a certificate and its private key on disk for the HTTPS service, and refuses or replaces
 * one that is near its end. EnsureSelfSignedCert looks at the two files first and returns early
 * when the pair is still good; otherwise it builds key and certificate in memory, turns both into
 * PEM text and writes them through WriteNew. DateProblem judges the dates for both public
 * functions: its text makes EnsureSelfSignedCert renew, but makes CheckCertificateDates throw.
 */
#include "SelfSignedCert.h"

#include <arpa/inet.h>

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>

namespace LeaderboardService {

namespace fs = std::filesystem;

namespace {

template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("certificate: cannot " + what);
}

// The certificate stands as both issuer and subject in the context, since it signs itself.
// X509_add_ext stores a copy, so the extension is freed here whether or not adding it worked.
void AddExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) Fail(std::string("build the extension ") + value);
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    if (!ok) Fail(std::string("add the extension ") + value);
}

// The callback must return 1 on success. The text lives in the memory BIO, so it is copied out
// before the BIO is freed on return. DateProblem also uses this to print a date.
std::string Pem(const std::function<int(BIO*)>& write) {
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get()) != 1) Fail("encode PEM");
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(n));
}

// Written under a temp name and renamed, so that a crash never leaves half a file in place.
void WriteNew(const std::string& path, const std::string& bytes, mode_t mode) {
    const std::string temp = path + ".tmp";
    ::unlink(temp.c_str());
    // The old temp file is gone by now, and O_EXCL insists on a new one: open applies mode (less
    // the umask) only to a file it creates.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) Fail("create " + temp + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, because close and unlink may overwrite errno.
            const int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            Fail("write " + temp + ": " + std::strerror(err));
        }
        done += static_cast<std::size_t>(n);
    }
    // Data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (::fsync(fd) != 0 || ::close(fd) != 0) Fail("flush " + temp + ": " + std::strerror(errno));
    if (::rename(temp.c_str(), path.c_str()) != 0) Fail("rename " + temp + ": " + std::strerror(errno));
}

// Empty when the certificate is good for more than the margin; else why not.
std::string DateProblem(const std::string& certPath) {
    Bio bio(BIO_new_file(certPath.c_str(), "r"));
    if (!bio) throw std::runtime_error("certificate: cannot read " + certPath);
    Cert cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!cert) throw std::runtime_error("certificate: " + certPath + " holds no PEM certificate");
    const ASN1_TIME* notAfter = X509_get0_notAfter(cert.get());
    const std::string when = Pem([&](BIO* b) { return ASN1_TIME_print(b, notAfter); });
    // X509_cmp_current_time returns 0 when it cannot read the time, so <= 0 counts that as expired
    // too.
    if (X509_cmp_current_time(notAfter) <= 0) return "expired on " + when;
    // 30 days are 2,592,000 seconds, so a certificate with 29 days left is reported and one with
    // 31 days left passes.
    std::time_t margin = std::time(nullptr) + 60L * 60 * 24 * kCertMarginDays;
    if (X509_cmp_time(notAfter, &margin) <= 0)
        return "expires on " + when + ", within " + std::to_string(kCertMarginDays) + " days";
    return {};
}

}  // namespace

void CheckCertificateDates(const std::string& certPath) {
    const std::string problem = DateProblem(certPath);
    if (!problem.empty())
        throw std::runtime_error("certificate: " + certPath + " " + problem + "; give a renewed certificate");
}

namespace {
// localhost and 127.0.0.1, and the address the service listens on when it is another one (a phone on
// the same network opens that address).
std::string AltNames(const std::string& address) {
    std::string names = "DNS:localhost,IP:127.0.0.1";
    if (address.empty() || address == "127.0.0.1" || address == "localhost" || address == "0.0.0.0" ||
        address == "::")
        return names;
    unsigned char buf[16];
    // Only the return values matter; buf is scratch space. "::1" adds ",IP:::1", while "gamebox"
    // parses as neither kind and adds ",DNS:gamebox".
    const bool ip =
        inet_pton(AF_INET, address.c_str(), buf) == 1 || inet_pton(AF_INET6, address.c_str(), buf) == 1;
    return names + (ip ? ",IP:" : ",DNS:") + address;
}
}  // namespace

CertFiles EnsureSelfSignedCert(const std::string& dir, int validDays, const std::string& alsoNames) {
    CertFiles files{(fs::path(dir) / "cert.pem").string(), (fs::path(dir) / "key.pem").string(), false};
    const bool haveCert = fs::exists(files.cert), haveKey = fs::exists(files.key);
    if (haveCert && haveKey) {
        // DateProblem throws when the certificate cannot be read, so such a pair is left as it is
        // and not overwritten.
        if (DateProblem(files.cert).empty()) return files;
        files.renewed = true;
    }
    if (!files.renewed && haveCert != haveKey)
        throw std::runtime_error("certificate: " + dir +
                                 " holds only one of cert.pem and key.pem; remove it or add "
                                 "the other");
    std::error_code ec;
    if (!files.renewed && !fs::exists(dir)) {
        fs::create_directories(dir, ec);
        if (ec) Fail("create " + dir + ": " + ec.message());
        fs::permissions(dir, fs::perms::owner_all, ec);
    }

    Key key(EVP_EC_gen("P-256"));
    if (!key) Fail("generate a key");
    Cert cert(X509_new());
    if (!cert) Fail("allocate a certificate");
    // Versions count from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    {
        std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>> serial(BN_new());
        if (!serial || BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
            !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())))
            Fail("pick a serial number");
    }
    // Starts an hour in the past, so that a client whose clock is a little slow does not find it
    // not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * validDays);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Arrow Runner"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"),
                               -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509_set_pubkey(cert.get(), key.get());
    // As a CA it can be trusted directly by a client; pathlen:0 allows no further CA below it.
    AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    AddExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    AddExtension(cert.get(), NID_ext_key_usage, "serverAuth");
    // Hashes the public key, so X509_set_pubkey has to come first.
    AddExtension(cert.get(), NID_subject_key_identifier, "hash");
    AddExtension(cert.get(), NID_subject_alt_name, AltNames(alsoNames).c_str());
    // Signing comes last, because the signature covers the fields and extensions set above. The
    // result is the signature's size, or 0 on failure.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) Fail("sign the certificate");

    // No cipher is given, so the key is stored unencrypted and depends on its 0600 file mode.
    const std::string keyPem = Pem([&](BIO* b) {
        return PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    const std::string certPem = Pem([&](BIO* b) { return PEM_write_bio_X509(b, cert.get()); });
    // The key first: a crash in between leaves a key without a certificate, which is refused above
    // rather than silently paired with a new one.
    WriteNew(files.key, keyPem, 0600);
    WriteNew(files.cert, certPem, 0644);
    files.created = true;
    return files;
}

}  // namespace LeaderboardService
