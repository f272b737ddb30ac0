// The HTTP client on a real World against real TLS peers on loopback: what it refuses, what a form
// looks like on the wire, and that a request whose task is dropped is aborted at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "harness/ServicedWorld.h"
#include "net/NetTestSupport.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/task/Task.h"

namespace {

using namespace Engine;
using NetTest::CannedTlsServer;
using NetTest::TempFolder;

constexpr double kFrame = 1.0 / 60.0;

struct ClientWorld {
    // Declared before http, because http is bound to the client that is added to this world;
    // members are initialised in this order.
    Harness::ServicedWorld world;
    HttpClient& http;
    explicit ClientWorld(HttpSettings settings) : http(world.Add<HttpClient>(std::move(settings))) {
        world.logEcho = false;
        world.SetBuildList({"test"});
        // The loader builds nothing, so loading scene 0 gives the world an empty scene to run
        // with.
        world.SetSceneLoader([](Scene&, const std::string&) {});
        world.LoadSceneNow(0);
    }
    void Frame() { world.Frame(kFrame); }
};

// The url is taken by value: a coroutine keeps its parameters in its own frame, so the text
// outlives the caller's temporary while the request is awaited. The client is found through
// Current(), as game code without a reference to it would do.
Task<HttpResponse> Fetch(std::string url) {
    HttpOperation op = HttpClient::Current().Get(url);
    co_return co_await op;
}

// A component that waits on a request, so that destroying it drops the waiting task.
class Waiter : public Component {
    AR_COMPONENT(Waiter)
  public:
    bool resumed = false;
    Task<> Wait(std::string url) {
        HttpOperation op = HttpClient::Current().Get(url);
        co_await op;
        resumed = true;
    }
};

// A refusal is complete when Get returns: the operation is done and carries an error, with no
// frame run. The list covers other schemes, a missing scheme, an empty text and https without a
// host.
TEST(HttpClient, RefusesEverythingButHttpsWithoutSending) {
    ClientWorld w({});
    for (const std::string url :
         {"http://127.0.0.1:1/", "ftp://127.0.0.1/", "file:///etc/passwd", "127.0.0.1:443", "", "https://"}) {
        HttpOperation op = w.http.Get(url);
        ASSERT_TRUE(op.IsDone()) << url;
        EXPECT_FALSE(op.Response().ok) << url;
        EXPECT_FALSE(op.Response().error.empty()) << url;
    }
    EXPECT_EQ(w.http.InFlight(), 0u);
}

TEST(HttpClient, GetThroughATaskWithOnlyTheGivenCaTrusted) {
    TempFolder dir;
    const auto cert = NetTest::MakeCert(dir, "ca");
    CannedTlsServer server(cert);
    server.Answer(200, "A,300");
    // The server's own certificate is given as the CA file, so this self-made peer is accepted.
    ClientWorld w({cert.cert});
    Task<HttpResponse> t = Fetch(server.Url());
    // The world is stepped while waiting, so that the finished request can resume the task and the
    // task can set its result.
    ASSERT_TRUE(NetTest::RunUntil(
        w.http, [&] { return t.IsDone(); }, [&] { w.Frame(); }));
    const HttpResponse r = t.Result();
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "A,300");
    ASSERT_EQ(w.http.Records().size(), 1u);
    EXPECT_EQ(w.http.Records()[0].method, "GET");
    EXPECT_TRUE(w.http.Records()[0].ok);
}

TEST(HttpClient, PostSendsAnUrlEncodedFormWithEveryKeyAndValueEscaped) {
    TempFolder dir;
    const auto cert = NetTest::MakeCert(dir, "ca");
    CannedTlsServer server(cert);
    server.Answer(200, "OK");
    ClientWorld w({cert.cert});
    HttpOperation op =
        w.http.PostForm(server.Url(), {{"Id", "A B&C=D,\xE5\xB0\x8F"}, {"Score", "300"}, {"k y", ""}});
    ASSERT_TRUE(NetTest::RunUntil(
        w.http, [&] { return op.IsDone(); }, [&] { w.Frame(); }));
    EXPECT_TRUE(op.Response().ok) << op.Response().error;
    const NetTest::Canned seen = server.Seen();
    // Space becomes %20 and not a plus; the separators & and = and the comma are escaped inside a
    // value, so they cannot split it. The three UTF-8 bytes are escaped one by one. A key is
    // escaped like a value, an empty value keeps its equals sign, and the fields stay in the order
    // given.
    EXPECT_EQ(seen.lastBody, "Id=A%20B%26C%3DD%2C%E5%B0%8F&Score=300&k%20y=");
    EXPECT_EQ(seen.lastContentType, "application/x-www-form-urlencoded");
}

TEST(HttpClient, TheSystemCasAreNotTrustedWhenACaFileIsGiven) {
    // The server's certificate is fine by itself; only the pinned CA decides.
    TempFolder dir;
    const auto served = NetTest::MakeCert(dir, "served");
    const auto pinned = NetTest::MakeCert(dir, "pinned");
    CannedTlsServer server(served);
    ClientWorld w({pinned.cert});
    HttpOperation op = w.http.Get(server.Url());
    ASSERT_TRUE(NetTest::RunUntil(
        w.http, [&] { return op.IsDone(); }, [&] { w.Frame(); }));
    EXPECT_FALSE(op.Response().ok);
    // The handshake fails before any HTTP is sent, so the server never sees a request.
    EXPECT_EQ(server.Seen().requests, 0);
}

TEST(HttpClient, ARequestWhoseTaskIsDroppedIsAbortedAtTheNextFrame) {
    NetTest::RawPort silent(true);
    ClientWorld w({});
    GameObject* go = w.world.CreateObject("waiter");
    auto* waiter = go->AddComponent<Waiter>();
    // Forget gives up the handle but not the work: the request is still in flight a frame later.
    // What ends it below is the destruction of the component.
    waiter->Wait(silent.Url()).Forget();
    w.Frame();
    EXPECT_EQ(w.http.InFlight(), 1u);
    w.world.DestroyImmediate(go);
    // The abort is carried out during a frame, not inside DestroyImmediate, so the count is read
    // only after one more.
    w.Frame();
    EXPECT_EQ(w.http.InFlight(), 0u);
    // An aborted request still leaves its record, with the reason in place of an answer.
    ASSERT_EQ(w.http.Records().size(), 1u);
    EXPECT_EQ(w.http.Records()[0].error, "aborted");
}

}  // namespace
