// The service against clients that do not behave: strict form decoding, bodies over the limit in
// any transfer encoding, range requests, pipelining, slow and greedy clients from one address while
// another address is served, and the log line of every refusal. Real TLS on loopback; the request
// deadline runs on a clock the test steps.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "LeaderboardServer.h"
#include "SelfSignedCert.h"
#include "TlsProbe.h"
#include "net/NetTestSupport.h"

namespace {

using namespace LeaderboardService;
using NetTest::TempFolder;
using ServerTest::TlsProbe;

// Another loopback address for "the other client": Linux routes all of 127/8 to lo.
constexpr const char* kOther = "127.0.0.2";

// Runs the service in-process on a port the system picks, with its log lines collected and its
// clock under the test's control. The folder passed in holds the database and certificate, so it
// must outlive this object.
class Hardened {
  public:
    // `tune` runs after the defaults and before the server is built, so a test can override any
    // option, the log and clock callbacks included.
    explicit Hardened(const TempFolder& dir, const std::function<void(ServerOptions&)>& tune = {}) {
        const CertFiles cert = EnsureSelfSignedCert(dir / "certs");
        ServerOptions o;
        o.port = 0;
        o.db = dir / "scores.db";
        o.cert = cert.cert;
        o.key = cert.key;
        o.postsPerMinute = 0;
        // May be called from the server's threads while the test searches the lines, so both sides
        // take the mutex.
        o.log = [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            log_.push_back(line);
        };
        o.now = [this] { return now_.load(); };
        if (tune) tune(o);
        server_ = std::make_unique<LeaderboardServer>(o);
        server_->Start();
    }
    int Port() const { return server_->Port(); }
    LeaderboardServer& server() { return *server_; }
    // A load followed by a store, not one atomic step: only one thread may step the clock.
    void Advance(std::chrono::milliseconds d) { now_ = now_.load() + d; }
    // The line is written once the answer is out, so it may follow the client's read by a moment.
    bool Logged(const std::string& part) {
        // Up to 1000 tries 10 ms apart, so a line that never comes costs about ten seconds before
        // false is returned.
        for (int i = 0; i < 1000; ++i) {
            {
                // The inner block releases the lock before the sleep; holding it would keep the
                // server from adding the awaited line.
                std::lock_guard lock(mutex_);
                for (const auto& l : log_)
                    if (l.find(part) != std::string::npos) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // One request on a fresh connection from `source`.
    ServerTest::HttpAnswer Ask(const std::string& request, const std::string& source = "127.0.0.1") {
        // A connection of its own keeps one request's refusal from affecting the next. If the
        // server closes without answering, the result is a default HttpAnswer, since front() on an
        // empty vector is undefined.
        TlsProbe p(Port(), source);
        p.Send(request);
        const auto answers = p.Read(1);
        return answers.empty() ? ServerTest::HttpAnswer{} : answers.front();
    }

  private:
    // Starts an hour past the clock's epoch and moves only through Advance, so real time spent in
    // a test never brings a deadline nearer.
    std::atomic<std::chrono::steady_clock::time_point> now_{std::chrono::steady_clock::time_point{} +
                                                            std::chrono::hours(1)};
    std::mutex mutex_;
    std::vector<std::string> log_;
    // Declared last and so destroyed first, while the clock, mutex and log its callbacks use still
    // exist.
    std::unique_ptr<LeaderboardServer> server_;
};

// `extra` must be whole header lines, each ending in CRLF, because it is pasted in front of
// Content-Length. An empty `type` leaves the Content-Type header out. The length is taken from the
// body, so the two agree.
std::string Post(const std::string& body, const std::string& extra = "",
                 const std::string& type = "application/x-www-form-urlencoded",
                 const std::string& target = "/") {
    std::string head = "POST " + target + " HTTP/1.1\r\nHost: localhost\r\n";
    if (!type.empty()) head += "Content-Type: " + type + "\r\n";
    return head + extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Sends no Content-Length, so the server can find an oversized body only by counting as it
// arrives. A body of 4097 bytes becomes four chunks of size 3e8 (1000) and one of 61 (97), then
// the zero chunk that ends it.
std::string Chunked(const std::string& body) {
    std::string out =
        "POST / HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/x-www-form-urlencoded\r\n"
        "Transfer-Encoding: chunked\r\n\r\n";
    for (std::size_t at = 0; at < body.size(); at += 1000) {
        const std::string piece = body.substr(at, 1000);
        char size[16];
        std::snprintf(size, sizeof size, "%zx", piece.size());
        out += std::string(size) + "\r\n" + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
}

constexpr const char* kGet = "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n";

TEST(ServiceHardening, FormsAreDecodedStrictly) {
    struct Case {
        std::string request;
        int status;
        // Text the answer's body must contain; for accepted posts that is "OK".
        const char* reason;
    };
    // The text before the padding is 15 bytes, so 4081 x's bring the body to exactly 4096.
    const std::string pad(4096 - std::string("Id=A&Score=1&p=").size(), 'x');
    const std::vector<Case> cases = {
        {Post("Id=a=b&Score=1"), 400, "second '='"},
        {Post("Id=A&Score=bad=9"), 400, "second '='"},
        {Post("Id=%u0041&Score=1"), 400, "two hex digits"},
        {Post("Id=A%4&Score=1"), 400, "two hex digits"},
        {Post("Id=A&Score=1%"), 400, "two hex digits"},
        {Post("Id=A", "", "application/x-www-form-urlencoded", "/?Score=1"), 400, "query string"},
        {Post("Id=A&Score=1", "", "application/x-www-form-urlencoded", "/?x=1"), 400, "query string"},
        {Post("Id=A&Score=1", "", ""), 400, "Content-Type application/x-www-form-urlencoded is missing"},
        {Post("Id=A&Score=1", "", "text/plain"), 400, "is not application/x-www-form-urlencoded"},
        {Post("Id=A&Score=1&Key=no_underscores"), 400, "Key must be"},
        {Post("Id=A&Score=1&Key=" + std::string(65, 'k')), 400, "Key must be"},
        {Post("Id=A&Score=1&Key="), 400, "Key must be"},
        {Post("Id=A+B&Score=1"), 200, "OK"},
        {Post("Id=%41%3d&Score=2"), 200, "OK"},  // an escaped '=' is text
        {Post("%49d=C&Score=3", "", "Application/X-WWW-Form-Urlencoded; charset=UTF-8"), 200, "OK"},
        {Post("Id=D&Score=4&Key=" + std::string(64, 'k')), 200, "OK"},
        {Post("Id=A&Score=1&p=" + pad), 200, "OK"},  // exactly at the limit
        {Post("Id=A&Score=1&p=" + pad + "x"), 413, "larger than 4096"},
        {Chunked("Id=A&Score=1&p=" + pad + "x"), 413, "larger than 4096"},                     // 4097 bytes
        {Chunked("Id=A&Score=1&p=" + pad + std::string(4096, 'x')), 413, "larger than 4096"},  // 8192
        {Chunked("Id=E&Score=5"), 200, "OK"},
        {"PUT / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 0\r\n\r\n", 405, "only GET and POST"},
        {"GET /admin HTTP/1.1\r\nHost: localhost\r\n\r\n", 404, "only /"},
    };
    TempFolder dir;
    Hardened s(dir);
    for (const Case& c : cases) {
        // Cut short because some requests run to several thousand bytes.
        SCOPED_TRACE(c.request.substr(0, 120));
        const auto a = s.Ask(c.request);
        EXPECT_EQ(a.status, c.status);
        EXPECT_NE(a.body.find(c.reason), std::string::npos) << a.body;
    }
    // Six rows of the table expect 200 for a post, so a seventh row in the store would come from a
    // refused one.
    EXPECT_EQ(s.server().Store().Count(), 6);
    // Highest score first, and equal scores in the order they were stored: "A B" was posted before
    // "A". The plus has become a space, %3d an equals sign, and %49d was read as Id.
    EXPECT_EQ(s.Ask(kGet).body, "E,5,D,4,C,3,A=,2,A B,1,A,1");
}

TEST(ServiceHardening, ARangeRequestGetsTheWholeBody) {
    TempFolder dir;
    Hardened s(dir);
    ASSERT_EQ(s.Ask(Post("Id=Ann&Score=300")).status, 200);
    // Builds 600 one-byte ranges that overlap many times over. The body "Ann,300" has seven bytes,
    // so i % 7 keeps each range inside it and none can be dismissed as out of bounds.
    std::string ranges = "bytes=0-0";
    for (int i = 1; i < 600; ++i)
        ranges += "," + std::to_string(i % 7) + "-" + std::to_string(i % 7);
    for (const std::string& range : {std::string("bytes=2-4"), ranges}) {
        const auto a = s.Ask("GET / HTTP/1.1\r\nHost: localhost\r\nRange: " + range + "\r\n\r\n");
        // 200 and no Content-Range: the header is ignored, where honouring it would give a 206
        // with part of the body.
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.body, "Ann,300");
        EXPECT_EQ(a.headers.find("Content-Range"), std::string::npos);
    }
}

TEST(ServiceHardening, PipelinedRequestsAreAllAnsweredInOrder) {
    TempFolder dir;
    Hardened s(dir);
    TlsProbe p(s.Port());
    // All four requests go out in one send, before any answer is read. The third is refused with a
    // 400, which must not end the connection or lose the GET behind it.
    ASSERT_TRUE(p.Send(Post("Id=a&Score=1") + Post("Id=b&Score=2") + Post("Id=c&Score=bad=9") + kGet));
    const auto answers = p.Read(4);
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0].status, 200);
    EXPECT_EQ(answers[1].status, 200);
    EXPECT_EQ(answers[2].status, 400);
    EXPECT_EQ(answers[3].status, 200);
    // The GET already sees both posts sent ahead of it on the same connection.
    EXPECT_EQ(answers[3].body, "b,2,a,1");
}

TEST(ServiceHardening, PostsWaitingForTheWriterShareOneTransactionAndEachAnsweredOneIsStored) {
    // The writer is held in its first commit until every post has reached the queue: the rest then
    // go into one transaction together, so 32 posts take exactly two.
    constexpr int kPosts = 32;
    // Declared before the server because its callbacks hold references to these; they must still
    // exist while it shuts down.
    std::mutex mutex;
    std::condition_variable changed;
    int queued = 0;
    bool first = true;
    TempFolder dir;
    Hardened s(dir, [&](ServerOptions& o) {
        // All 32 clients stay connected while the GET at the end opens one more from the same
        // address.
        o.perAddressConnections = kPosts + 1;
        o.queued = [&](std::size_t) {
            std::lock_guard lock(mutex);
            ++queued;
            changed.notify_all();
        };
        o.afterStore = [&] {
            std::unique_lock lock(mutex);
            // exchange returns the old value, so only the first commit goes on to wait and later
            // ones return at once. The wait releases the mutex, which lets the queued callback
            // keep counting.
            if (!std::exchange(first, false)) return;
            // Bounded so that a fault fails the test instead of hanging it.
            changed.wait_for(lock, std::chrono::seconds(30), [&] { return queued == kPosts; });
        };
    });
    // Connects everyone before the first post, so that handshakes do not delay posts while the
    // writer is held.
    std::vector<std::unique_ptr<TlsProbe>> clients;
    for (int i = 0; i < kPosts; ++i)
        clients.push_back(std::make_unique<TlsProbe>(s.Port()));
    // All posts are sent before any answer is read. The first commit waits for the last post to be
    // queued, so sending and reading one client at a time would stall until the wait ran out.
    for (int i = 0; i < kPosts; ++i)
        ASSERT_TRUE(clients[i]->Send(Post("Id=p" + std::to_string(i) + "&Score=" + std::to_string(i))));
    std::string expected;
    // Counts down because the table lists the highest score first: p31,31,p30,30 and so on. Each
    // client has its own connection, so answers can be read in any order.
    for (int i = kPosts - 1; i >= 0; --i) {
        const auto answers = clients[i]->Read(1);
        ASSERT_EQ(answers.size(), 1u) << "post " << i;
        EXPECT_EQ(answers[0].status, 200) << "post " << i;
        expected += (expected.empty() ? "p" : ",p") + std::to_string(i) + "," + std::to_string(i);
    }
    const CommitStats::Snapshot commits = s.server().Commits().Get();
    EXPECT_EQ(commits.transactions, 2u);
    EXPECT_EQ(commits.posts, static_cast<std::uint64_t>(kPosts));
    EXPECT_EQ(s.server().Store().Count(), kPosts);
    EXPECT_EQ(s.Ask(kGet).body, expected);
}

TEST(ServiceHardening, ARepeatedKeyIsAnsweredWithoutASecondRow) {
    TempFolder dir;
    Hardened s(dir);
    // The same bytes are sent twice. The second answer is again 200, so a client that retries
    // after losing a reply sees success, yet the count below stays at one row for this key.
    const std::string post = Post("Id=Ann&Score=300&Key=3f2a-77");
    EXPECT_EQ(s.Ask(post).status, 200);
    EXPECT_EQ(s.Ask(post).status, 200);
    EXPECT_EQ(s.Ask(Post("Id=Ann&Score=300")).status, 200);  // no key: a new row
    EXPECT_EQ(s.server().Store().Count(), 2);
    EXPECT_EQ(s.Ask(kGet).body, "Ann,300,Ann,300");
}

TEST(ServiceHardening, ASlowClientIsCutAtTheDeadlineWhileAnotherAddressIsServed) {
    TempFolder dir;
    Hardened s(dir);
    TlsProbe slow(s.Port(), kOther);
    ASSERT_TRUE(slow.Send("GET / HTTP/1.1\r\nHost: loc"));
    // Bytes keep coming, but the deadline counts the whole head.
    s.Advance(std::chrono::seconds(9));
    // At 9 s the connection is still within its 10 s. The two extra bytes would restart a timer
    // that measured silence; the next step, to 11 s, shows that they do not extend this one.
    ASSERT_TRUE(slow.Send("al"));
    EXPECT_EQ(s.Ask(kGet).status, 200);
    s.Advance(std::chrono::seconds(2));
    EXPECT_TRUE(slow.Closed());
    EXPECT_TRUE(s.Logged("closed a connection from 127.0.0.2: the request was not complete within 10 s"));
    EXPECT_EQ(s.Ask(kGet).status, 200);
}

TEST(ServiceHardening, ConnectionsOverTheCapsAreRefusedWhileAnotherAddressIsServed) {
    TempFolder dir;
    // Only the total is changed; the limit of 16 for one address is the server's default.
    Hardened s(dir, [](ServerOptions& o) { o.maxConnections = 20; });
    // Holding the probes keeps their connections open, so they go on counting against the caps.
    std::vector<std::unique_ptr<TlsProbe>> held;
    for (int i = 0; i < 16; ++i)
        held.push_back(std::make_unique<TlsProbe>(s.Port(), kOther));
    // The last argument leaves this a bare TCP connection with no TLS handshake, as the server is
    // expected to close it without one.
    TlsProbe seventeenth(s.Port(), kOther, false);
    EXPECT_TRUE(seventeenth.Closed());
    EXPECT_TRUE(s.Logged("refused a connection from 127.0.0.2: 16 connections are open from this address"));
    EXPECT_EQ(s.Ask(kGet).status, 200);
    // The global cap: 16 + 3 held, the 21st anywhere is refused.
    std::vector<std::unique_ptr<TlsProbe>> more;
    // Four from a third address, itself far below 16, bring the total to 20. The next one comes
    // from an address with no connections at all, so only the total can refuse it.
    for (int i = 0; i < 4; ++i)
        more.push_back(std::make_unique<TlsProbe>(s.Port(), "127.0.0.3"));
    TlsProbe over(s.Port(), "127.0.0.4", false);
    EXPECT_TRUE(over.Closed());
    EXPECT_TRUE(s.Logged("refused a connection from 127.0.0.4: 20 connections are open"));
    held.clear();
    more.clear();
}

TEST(ServiceHardening, EveryRefusalIsLoggedWithAddressMethodAndPath) {
    TempFolder dir;
    Hardened s(dir);
    s.Ask(Post("Id=a=b&Score=1"), kOther);
    s.Ask("DELETE /x HTTP/1.1\r\nHost: localhost\r\n\r\n", kOther);
    // The spaces at both ends make address, method, path and status match as whole fields.
    EXPECT_TRUE(s.Logged(" 127.0.0.2 POST / 400 "));
    // The path is judged before the method: DELETE on /x is a 404, while the forms test gets a 405
    // for PUT on /.
    EXPECT_TRUE(s.Logged(" 127.0.0.2 DELETE /x 404 "));
}

}  // namespace
