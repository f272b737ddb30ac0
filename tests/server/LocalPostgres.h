#pragma once
// A real PostgreSQL server of the test's own: initdb into a temporary folder, started on a free
// loopback port, stopped and removed at the end. The server refuses to run as root, so under root
// it runs as the "postgres" user. Available() is false where the binaries are not installed.
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "net/NetTestSupport.h"

namespace ServerTest {

class LocalPostgres {
  public:
    // The folder of initdb and pg_ctl, or empty.
    static std::string BinDir() {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
            if (std::filesystem::exists(e.path() / "bin" / "initdb")) return (e.path() / "bin").string();
        return {};
    }
    static bool Available() { return !BinDir().empty(); }

    LocalPostgres() : bin_(BinDir()) {
        if (bin_.empty()) throw std::runtime_error("PostgreSQL is not installed");
        if (::geteuid() == 0) {
            const passwd* pg = ::getpwnam("postgres");
            if (!pg) throw std::runtime_error("no postgres user to run the server as");
            ::chown(dir_.path().c_str(), pg->pw_uid, pg->pw_gid);
            as_ = "runuser -u postgres -- ";
        }
        port_ = FreePort();
        const std::string d = dir_.path().string();
        Run(bin_ + "/initdb -D " + d + "/data -A trust -U arrow -E UTF8 --no-sync");
        Run(bin_ + "/pg_ctl -D " + d + "/data -o \"-p " + std::to_string(port_) + " -k " + d +
            " -c listen_addresses=127.0.0.1 -c fsync=off\" -l " + d + "/log -w start");
        started_ = true;
        Run(bin_ + "/createdb -h 127.0.0.1 -p " + std::to_string(port_) + " -U arrow scores");
    }
    ~LocalPostgres() {
        if (started_)
            std::system((as_ + bin_ + "/pg_ctl -D " + dir_.path().string() +
                         "/data -m immediate -w stop >/dev/null 2>&1")
                            .c_str());
    }
    LocalPostgres(const LocalPostgres&) = delete;
    LocalPostgres& operator=(const LocalPostgres&) = delete;

    std::string Uri() const { return "postgresql://arrow@127.0.0.1:" + std::to_string(port_) + "/scores"; }

  private:
    static int FreePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("no free port");
        ::close(fd);
        return ntohs(a.sin_port);
    }
    void Run(const std::string& command) {
        const std::string full = as_ + command + " >>" + dir_.path().string() + "/setup.log 2>&1";
        if (std::system(full.c_str()) != 0)
            throw std::runtime_error("failed: " + command + " (see " + dir_.path().string() + "/setup.log)");
    }

    std::string bin_;
    NetTest::TempFolder dir_;
    std::string as_;
    int port_ = 0;
    bool started_ = false;
};

}  // namespace ServerTest
