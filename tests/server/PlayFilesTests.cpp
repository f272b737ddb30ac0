// The browser build served by the leaderboard service under /play/: the files and their types, what
// is refused (climbing out, hidden names, links out, writes), the pre-compressed variants, and the
// leaderboard beside it.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "LeaderboardServer.h"
#include "SelfSignedCert.h"
#include "ServiceInstance.h"
#include "StaticFiles.h"
#include "net/NetTestSupport.h"

namespace {

using namespace LeaderboardService;
using NetTest::TempFolder;

// The stream is a temporary, closed at the end of the statement, so the file is complete when this
// returns. Binary mode keeps the bytes as given, NULs included. The parent folder must exist
// already, and an existing file is overwritten.
void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(PlayFiles, ServesTheBuildBesideTheLeaderboardAndRefusesTheRest) {
    TempFolder dir;
    const std::string play = dir / "play";
    // Creates play and sub in one call, before the writes, since an ofstream does not make
    // folders.
    std::filesystem::create_directories(play + "/sub");
    Write(play + "/arrow-runner.html", "<html>page</html>");
    // The explicit length keeps the leading NUL: built from the literal alone, the string would
    // end there and be empty.
    Write(play + "/arrow-runner.wasm", std::string("\0asm", 4));
    Write(play + "/sub/a.data", "data");
    Write(play + "/.hidden", "no");
    Write(dir / "secret.txt", "secret");
    // The link has an ordinary name inside the folder; only where it leads, one level above play,
    // gives a reason to refuse it.
    std::filesystem::create_symlink(dir / "secret.txt", play + "/link.txt");

    ServerTest::Service service(dir, dir / "scores.db", 50, 0, play);
    auto client = service.Client();

    struct Case {
        std::string path;
        int status;
        std::string type;
        std::string body;
    };
    // An empty type or body means the field is not compared. The folder itself answers with the
    // page, while /play/sub/, a folder without one, is a 404. %2e%2e is ".." in escapes, and the
    // last row checks that the leaderboard still answers at /.
    const Case cases[] = {
        {"/play/", 200, "text/html; charset=utf-8", "<html>page</html>"},
        {"/play/arrow-runner.html", 200, "text/html; charset=utf-8", "<html>page</html>"},
        {"/play/arrow-runner.wasm", 200, "application/wasm", std::string("\0asm", 4)},
        {"/play/sub/a.data", 200, "application/octet-stream", "data"},
        {"/play/missing.js", 404, "", ""},
        {"/play/.hidden", 404, "", ""},
        {"/play/link.txt", 404, "", ""},
        {"/play/%2e%2e/secret.txt", 404, "", ""},
        {"/play/sub/", 404, "", ""},
        {"/", 200, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto res = client->Get(c.path);
        // Stops the test here when no answer came, because the lines below dereference the result.
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        if (!c.type.empty()) {
            EXPECT_EQ(res->get_header_value("Content-Type"), c.type);
        }
        if (!c.body.empty()) {
            EXPECT_EQ(res->body, c.body);
        }
        // Holds for each row, refusals included: an error body that merely echoed the path
        // secret.txt would fail here too.
        EXPECT_EQ(res->body.find("secret"), std::string::npos);
    }
    // The client does not follow redirects unless told to, so the 301 itself is what is seen.
    auto bare = client->Get("/play");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->status, 301);
    EXPECT_EQ(bare->get_header_value("Location"), "/play/");
    auto post = client->Post("/play/", "x=1", "application/x-www-form-urlencoded");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 405);
}

// The download is served compressed where the request allows it: each file's variants, the
// request's Accept-Encoding, and a variant left older than its file by a later build.
TEST(PlayFiles, ServesPreCompressedVariantsTheRequestAccepts) {
    TempFolder dir;
    const std::string play = dir / "play";
    std::filesystem::create_directories(play);
    Write(play + "/arrow-runner.html", "page");
    Write(play + "/arrow-runner.wasm", "wasm");
    // Each variant holds its own marker text instead of real compressed data, so the body alone
    // tells which file was sent.
    Write(play + "/arrow-runner.wasm.gz", "wasm-gz");
    Write(play + "/arrow-runner.wasm.br", "wasm-br");
    Write(play + "/arrow-runner.js", "js");
    Write(play + "/arrow-runner.js.gz", "js-gz");
    Write(play + "/arrow-runner.data", "data-new");
    Write(play + "/arrow-runner.data.gz", "data-old");
    // The .gz was written after its file and would count as fresh. Setting it an hour before the
    // plain file's own time, not before the wall clock, makes it the older one whatever the file
    // system's time resolution.
    const auto now = std::filesystem::last_write_time(play + "/arrow-runner.data");
    std::filesystem::last_write_time(play + "/arrow-runner.data.gz", now - std::chrono::hours(1));
    ServerTest::Service service(dir, dir / "scores.db", 50, 0, play);
    auto client = service.Client();
    client->set_decompress(false);  // the bytes as sent

    struct Case {
        std::string file;
        const char* accept;  // nullptr: no header
        std::string body;
        std::string encoding;
        bool vary;
    };
    // A coding is used if its file exists and the header allows it, with br ahead of gzip. In
    // "*;q=0, gzip;q=0.5" the star rules out br, but gzip is named with its own weight, so wasm-gz
    // goes out. Vary is expected even on plain bytes when a usable variant exists, as another
    // request could get a different body; the stale .data.gz does not count as one.
    const Case cases[] = {
        {"arrow-runner.wasm", nullptr, "wasm", "", true},
        {"arrow-runner.wasm", "gzip", "wasm-gz", "gzip", true},
        {"arrow-runner.wasm", "gzip, deflate, br, zstd", "wasm-br", "br", true},
        {"arrow-runner.wasm", "br;q=0, GZIP", "wasm-gz", "gzip", true},
        {"arrow-runner.wasm", "gzip;q=0.000, br;q=0", "wasm", "", true},
        {"arrow-runner.wasm", "identity", "wasm", "", true},
        {"arrow-runner.wasm", "*", "wasm-br", "br", true},
        {"arrow-runner.wasm", "*;q=0, gzip;q=0.5", "wasm-gz", "gzip", true},
        {"arrow-runner.js", "br", "js", "", true},
        {"arrow-runner.js", "gzip, br", "js-gz", "gzip", true},
        {"arrow-runner.data", "gzip", "data-new", "", false},
        {"arrow-runner.html", "gzip, br", "page", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " / " + (c.accept ? c.accept : "(none)"));
        httplib::Headers headers;
        if (c.accept) headers.emplace("Accept-Encoding", c.accept);
        auto res = client->Get("/play/" + c.file, headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, c.body);
        // A missing header reads as an empty string, so the rows with an empty encoding check that
        // none was sent.
        EXPECT_EQ(res->get_header_value("Content-Encoding"), c.encoding);
        EXPECT_EQ(res->get_header_value("Vary"), c.vary ? "Accept-Encoding" : "");
    }
    // The type is the plain file's, whichever bytes go out.
    httplib::Headers gzip{{"Accept-Encoding", "gzip"}};
    // This is the request of the table's gzip row, answered with wasm-gz; a type looked up from
    // the .gz name would show here.
    auto res = client->Get("/play/arrow-runner.wasm", gzip);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/wasm");
}

// Calls Resolve directly, so the raw paths arrive as written, with no HTTP client or server to
// normalise them first. Paths such as /play/./ok.js are refused although they would lead to a file
// inside the folder.
TEST(PlayFiles, ResolveRefusesEveryWayOutOfTheFolder) {
    TempFolder dir;
    std::filesystem::create_directories(dir / "play");
    Write(dir / "play/ok.js", "x");
    // Exists so that refusing /play/../out.txt cannot be explained by a missing file.
    Write(dir / "out.txt", "x");
    const StaticFiles files(dir / "play", "/play/", "index.html");
    // The accepted path comes first: it shows that folder and prefix are set up right, so the
    // refusals below mean something.
    EXPECT_TRUE(files.Resolve("/play/ok.js"));
    for (const char* bad : {"/play/../out.txt", "/play/./ok.js", "/play//ok.js", "/play/..", "/play/a\\..\\b",
                            "/elsewhere/ok.js", "/play/ok.js/"})
        EXPECT_FALSE(files.Resolve(bad)) << bad;
}

TEST(SelfSignedCert, NamesTheAddressTheServiceListensOn) {
    TempFolder dir;
    const CertFiles files = EnsureSelfSignedCert(dir / "c", 825, "192.168.7.20");
    FILE* f = std::fopen(files.cert.c_str(), "r");
    ASSERT_TRUE(f);
    // The file is closed before the null check, so a certificate that does not parse leaves no
    // open handle. The pointer frees the certificate on every way out.
    std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_X509(f, nullptr, nullptr, nullptr), &X509_free);
    std::fclose(f);
    ASSERT_TRUE(cert);
    // These checks return 1 for a match, 0 for none and a negative number for an error, hence the
    // comparison with exact values.
    EXPECT_EQ(X509_check_ip_asc(cert.get(), "192.168.7.20", 0), 1);
    EXPECT_EQ(X509_check_ip_asc(cert.get(), "127.0.0.1", 0), 1);
    EXPECT_EQ(X509_check_host(cert.get(), "localhost", 0, 0, nullptr), 1);
    // A neighbouring address must not match, or the matches above would prove nothing.
    EXPECT_EQ(X509_check_ip_asc(cert.get(), "192.168.7.21", 0), 0);
}

}  // namespace
