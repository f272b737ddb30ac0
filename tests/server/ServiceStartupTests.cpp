// The shipped binary at start and stop: databases it cannot use are refused with exit 1 and a line
// naming the file and the reason; certificates near their end are renewed (ours) or refused (given);
// SIGTERM ends it promptly whatever its clients are doing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LeaderboardServer.h"
#include "SelfSignedCert.h"
#include "SqliteScoreStore.h"
#include "TlsProbe.h"
#include "net/NetTestSupport.h"

// POSIX leaves it to the program to declare this. Spawn passes it on so that the child gets the
// test's environment.
extern char** environ;

namespace {

using namespace LeaderboardService;
using NetTest::TempFolder;

// A file that is missing or cannot be opened reads as empty text; the wait for the port file
// relies on that.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The service binary with `args`, its stderr into `errFile`.
pid_t Spawn(const std::vector<std::string>& args, const std::string& errFile) {
    // The pointers refer to the strings in `args`, which the caller keeps alive until the spawn
    // call returns. The cast only satisfies the C signature.
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // The files are opened in the child, so the test's own output is untouched. Truncating keeps
    // an earlier run's text out of the checks.
    posix_spawn_file_actions_addopen(&files, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // Searches PATH for a name without a slash, which is how setpriv is found. It returns an error
    // number instead of setting -1, so failure is turned into -1 below.
    const int rc = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return rc == 0 ? pid : -1;
}

// The exit status, or nullopt if it is still running after `limit` (it is killed then).
std::optional<int> WaitExit(pid_t pid, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        // Polls without blocking so that the limit holds. A child ended by a signal is reported as
        // 128, so a crash cannot pass for the 0 or 1 a test expects.
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return std::nullopt;
}

// Root writes through file modes: run as nobody, so that a read-only file is read-only.
std::vector<std::string> AsUnprivileged(std::vector<std::string> args) {
    if (::geteuid() != 0) return args;
    // setpriv changes the user and groups and then becomes the given command, so the pid Spawn
    // returns is still the service's.
    std::vector<std::string> out = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    out.insert(out.end(), args.begin(), args.end());
    return out;
}

TEST(ServiceStartup, DatabasesThatCannotBeUsedAreRefusedAtStart) {
    struct Case {
        const char* what;
        std::function<void(const std::string& db)> make;
        const char* reason;
        bool unprivileged = false;
    };
    // Each entry builds a database at the path and names the reason expected on stderr. Where a
    // store is opened, an inner block closes it before the file is changed, so the store cannot
    // write over the damage or hit the new mode itself.
    const std::vector<Case> cases = {
        {"read-only",
         [](const std::string& db) {
             { SqliteScoreStore store(db, 0); }
             ::chmod(db.c_str(), 0444);
         },
         "the database is read-only", true},
        {"not a database", [](const std::string& db) { std::ofstream(db) << std::string(8192, 'x'); },
         "the database is corrupt or not a database"},
        {"a damaged page",
         [](const std::string& db) {
             {
                 SqliteScoreStore store(db, 0);
                 // 200 rows take more than the first page, so there is a second one to damage.
                 std::vector<PendingPost> posts(200);
                 for (int i = 0; i < 200; ++i)
                     posts[i] = {"player" + std::to_string(i), i, "", "a"};
                 store.AddBatch(posts);
             }
             std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(4096);  // the header of the second page
             f << std::string(64, '\xA5');
         },
         "the database is corrupt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        ::chmod(dir.path().c_str(), 0755);
        // With the mode changes around it, the unprivileged child can enter the folders and read
        // the key. Otherwise it could fail on the certificate and never reach the database.
        const CertFiles cert = EnsureSelfSignedCert(dir / "certs");
        ::chmod((dir / "certs").c_str(), 0755);
        ::chmod(cert.key.c_str(), 0644);
        const std::string db = dir / "scores.db";
        c.make(db);
        const std::vector<std::string> args = {AR_LEADERBOARD_EXE, "--port",  "0",     "--db",  db,
                                               "--cert",           cert.cert, "--key", cert.key};
        const pid_t pid = Spawn(c.unprivileged ? AsUnprivileged(args) : args, dir / "err.txt");
        // Must stop here on -1: WaitExit would wait for any child and, at its limit, send SIGKILL
        // to every process the test may signal.
        ASSERT_GT(pid, 0);
        // A child still running at the limit gives nullopt, which is not equal to 1 either.
        EXPECT_EQ(WaitExit(pid, std::chrono::seconds(30)), 1);
        const std::string err = ReadText(dir / "err.txt");
        EXPECT_NE(err.find(db + ": " + c.reason), std::string::npos) << err;
    }
}

TEST(ServiceStartup, AGeneratedCertificateNearItsEndIsRenewed) {
    TempFolder dir;
    // Ten days left falls inside the 30-day margin, and -1 gives a certificate that has already
    // expired.
    for (const int days : {10, -1}) {
        SCOPED_TRACE(days);
        const CertFiles old = EnsureSelfSignedCert(dir / std::to_string(days), days);
        const std::string before = ReadText(old.cert);
        EXPECT_THROW(CheckCertificateDates(old.cert), std::runtime_error);
        // Same folder but the default lifetime: the call finds the old certificate there and
        // replaces it instead of returning it.
        const CertFiles renewed = EnsureSelfSignedCert(dir / std::to_string(days));
        EXPECT_TRUE(renewed.created);
        EXPECT_TRUE(renewed.renewed);
        EXPECT_NE(ReadText(renewed.cert), before);
        EXPECT_NO_THROW(CheckCertificateDates(renewed.cert));
        EXPECT_FALSE(EnsureSelfSignedCert(dir / std::to_string(days)).created);  // kept from now on
    }
}

TEST(ServiceStartup, AGivenCertificateNearItsEndIsRefused) {
    struct Case {
        int days;
        const char* reason;
    };
    for (const Case& c : {Case{10, "within 30 days"}, Case{-1, "expired on"}}) {
        SCOPED_TRACE(c.days);
        TempFolder dir;
        // Generated here but handed over through --cert and --key, so the service treats it as the
        // user's own and must refuse it, not replace it.
        const CertFiles cert = EnsureSelfSignedCert(dir / "certs", c.days);
        const pid_t pid = Spawn({AR_LEADERBOARD_EXE, "--port", "0", "--db", dir / "scores.db", "--cert",
                                 cert.cert, "--key", cert.key},
                                dir / "err.txt");
        ASSERT_GT(pid, 0);
        EXPECT_EQ(WaitExit(pid, std::chrono::seconds(30)), 1);
        const std::string err = ReadText(dir / "err.txt");
        // The path with a space after it shows that the message names the file at fault.
        EXPECT_NE(err.find(cert.cert + " "), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    }
}

TEST(ServiceStartup, SigtermEndsTheServiceWhateverItsClientsDo) {
    TempFolder dir;
    const std::string portFile = dir / "port";
    const pid_t pid = Spawn({AR_LEADERBOARD_EXE, "--port", "0", "--db", dir / "scores.db", "--generate-cert",
                             dir / "certs", "--port-file", portFile},
                            dir / "err.txt");
    ASSERT_GT(pid, 0);
    // Waits up to 30 s (3000 times 10 ms) for the service to write the port it was given.
    for (int i = 0; i < 3000 && ReadText(portFile).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Empty text turns into 0, so a service that never started fails the next check, which prints
    // its stderr.
    const int port = std::atoi(ReadText(portFile).c_str());
    ASSERT_GT(port, 0) << ReadText(dir / "err.txt");
    std::vector<std::unique_ptr<ServerTest::TlsProbe>> clients;
    // Eight rounds of three make 24 connections, but only eight from each address, below the cap
    // of 16.
    for (int i = 0; i < 8; ++i) {
        // Half a head, a bare TCP connection, a body that never ends.
        clients.push_back(std::make_unique<ServerTest::TlsProbe>(port));
        clients.back()->Send("GET / HTTP/1.1\r\nHo");
        clients.push_back(std::make_unique<ServerTest::TlsProbe>(port, "127.0.0.2", false));
        clients.push_back(std::make_unique<ServerTest::TlsProbe>(port, "127.0.0.3"));
        // Announces 100 bytes and sends four, so the service is left waiting for the other 96.
        clients.back()->Send(
            "POST / HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
            "Content-Length: 100\r\n\r\nId=A");
    }
    // The probes are still held by the vector, so their connections are open when the signal
    // arrives.
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    // An exit status of 0 means the service shut itself down; being ended by the signal itself
    // would give 128.
    EXPECT_EQ(WaitExit(pid, std::chrono::seconds(10)), 0);
    const std::string err = ReadText(dir / "err.txt");
    EXPECT_NE(err.find("stopping (SIGTERM)"), std::string::npos) << err;
    EXPECT_NE(err.find("stopped"), std::string::npos) << err;
}

}  // namespace
