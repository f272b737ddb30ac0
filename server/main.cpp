// arrow-runner-leaderboard: the leaderboard service of the game, over HTTPS.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <thread>

#include "LeaderboardServer.h"
#include "SelfSignedCert.h"

namespace {

// The port for scripts that started the service on port 0; written whole or not at all.
void WritePortFile(const std::string& path, int port) {
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "w");
    // Each step runs only if the one before it worked, so the rename comes after the data is on
    // disk.
    if (!f || std::fprintf(f, "%d\n", port) < 0 || std::fflush(f) != 0 || ::fsync(fileno(f)) != 0 ||
        std::fclose(f) != 0 || std::rename(temp.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot write the port to " + path);
}

// Every connection is a descriptor: allow as many as the connection cap asks for.
void RaiseDescriptorLimit(int connections) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    // The extra 256 leave room for descriptors that are not client connections. With 1000
    // connections want is 1256: a hard limit of 4096 gives a soft limit of 1256, a hard limit of
    // 1200 gives 1200.
    const rlim_t want = static_cast<rlim_t>(connections) + 256;
    if (limit.rlim_cur >= want) return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? want : std::min(want, limit.rlim_max);
    // The result is not checked: if the call fails, the service goes on with the limit it has.
    setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

// Exits with 0 after --help or a requested stop, 2 for a bad command line and 1 when starting or
// running fails with an exception.
int main(int argc, char** argv) {
    LeaderboardService::ServerOptions o;
    std::string generateDir, portFile;
    double deadlineSeconds = 10;
    CLI::App app{"arrow-runner-leaderboard: the Arrow Runner leaderboard over HTTPS (GET / and POST /)."};
    app.name("arrow-runner-leaderboard");
    // capture_default_str shows the value already in o, so the help text follows the defaults of
    // ServerOptions.
    app.add_option("--bind", o.bind, "Address to listen on")->capture_default_str();
    app.add_option("--port", o.port, "Port to listen on (0: any free port)")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    app.add_option("--db", o.db,
                   "SQLite database file (created when missing), or a PostgreSQL address "
                   "postgresql://USER@HOST:PORT/DB shared by several instances")
        ->capture_default_str();
    // Both options are kept by pointer, so that --generate-cert can exclude them; it fills the
    // same two fields further down.
    auto* cert = app.add_option("--cert", o.cert,
                                "PEM certificate (chain) to serve; refused within 30 days of its end");
    auto* key = app.add_option("--key", o.key, "PEM private key of the certificate");
    app.add_option(
           "--generate-cert", generateDir,
           "Use DIR/cert.pem and DIR/key.pem, creating a self-signed pair for localhost and 127.0.0.1 "
           "when both are missing, and renewing it within 30 days of its end")
        ->excludes(cert)
        ->excludes(key);
    app.add_option("--top", o.top, "Rows answered by GET")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    app.add_option("--rate-limit", o.postsPerMinute, "Posts a minute per client address (0: no limit)")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    app.add_option("--threads", o.threads, "Event-loop threads (connections are spread over them)")
        ->check(CLI::Range(1, 1024))
        ->capture_default_str();
    app.add_option("--max-connections", o.maxConnections, "Open connections in all")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    app.add_option("--per-address-connections", o.perAddressConnections,
                   "Open connections from one client address")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    app.add_option("--request-deadline", deadlineSeconds,
                   "Seconds a client has to send a whole request (head and body), from the connection or "
                   "the previous answer")
        ->check(CLI::Range(0.1, 3600.0))
        ->capture_default_str();
    // Checked while parsing, so a missing folder is reported before a certificate or database is
    // touched.
    app.add_option("--play-dir", o.playDir, "Serve this folder (the browser build) read-only under /play/")
        ->check(CLI::ExistingDirectory);
    app.add_option("--port-file", portFile,
                   "Write the port listened on to this file once requests are accepted");
    try {
        // CallForHelp derives from ParseError, so it has to be caught first.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "arrow-runner-leaderboard: " << e.what() << " (see --help)\n";
        return 2;
    }
    // The fraction is kept to the millisecond: 2.5 becomes 2500 ms, and the least value allowed,
    // 0.1, becomes 100 ms.
    o.requestDeadline = std::chrono::milliseconds(static_cast<long long>(deadlineSeconds * 1000));

    // SIGINT/SIGTERM are taken by sigwait below; every thread started from here on inherits the mask.
    // A shell starts background jobs with SIGINT ignored, and an ignored signal never reaches sigwait.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A blocked signal stays pending, so a SIGTERM that arrives during start-up is picked up by
    // sigwait later.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed then fails with EPIPE instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);
    RaiseDescriptorLimit(o.maxConnections);

    try {
        if (!generateDir.empty()) {
            // The bind address becomes an extra name in the certificate, but only when a new pair
            // is made: a pair kept for its dates keeps its names.
            const auto files = LeaderboardService::EnsureSelfSignedCert(generateDir, 825, o.bind);
            if (files.created)
                std::fprintf(stderr, "%s a self-signed certificate: %s\n",
                             files.renewed ? "renewed" : "generated", files.cert.c_str());
            o.cert = files.cert;
            o.key = files.key;
        }
        LeaderboardService::LeaderboardServer server(o);
        server.Start();
        std::fprintf(stderr, "listening on https://%s:%d/ (database %s)\n", o.bind.c_str(), server.Port(),
                     server.Store().Describe().c_str());
        // Comes after Start, because with --port 0 the number is not known earlier, and a script
        // may connect as soon as it sees the file.
        if (!portFile.empty()) WritePortFile(portFile, server.Port());
        int sig = 0;
        // The main thread sleeps here until one of the blocked signals arrives.
        sigwait(&stopSignals, &sig);
        std::fprintf(stderr, "stopping (%s)\n", sig == SIGINT ? "SIGINT" : "SIGTERM");
        server.Stop();
        std::fprintf(stderr, "stopped\n");
    } catch (const std::exception& e) {
        // An exception from any step above, the port file included, ends here, after the unwinding
        // has destroyed server.
        std::fprintf(stderr, "arrow-runner-leaderboard: %s\n", e.what());
        return 1;
    }
    return 0;
}
