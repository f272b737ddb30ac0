#pragma once
// HttpClient: HTTPS requests on the libcurl multi interface, driven once per frame on the main thread
// (the World calls Poll() right after input, as a System, so that an exchange that completes there
// resumes its awaiting task at the same frame's frame point).
//
//     Engine::HttpResponse r = co_await Engine::HttpClient::Current().Get(url);
//
// Only https:// addresses are accepted; peer and host verification are always on. With a CA file in
// the settings, only that CA is trusted. Time-outs and a size cap bound every exchange. A request
// whose HttpOperation goes away unfinished (its task was dropped) is aborted and released.
#include <coroutine>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/World.h"
#include "platform/net/HttpResponse.h"
#include "platform/net/HttpSettings.h"
#include "platform/task/Awaitables.h"

namespace Engine {

class HttpExchange;
class HttpClientCore;

// One request as the client remembers it (for reports): kept for the client's whole life.
struct HttpRecord {
    std::string method;
    std::string url;
    bool done = false;
    bool ok = false;
    long status = 0;
    std::string error;
};

// `co_await operation` gives the HttpResponse at the first frame point after it completes.
class [[nodiscard]] HttpAwaiter {
  public:
    explicit HttpAwaiter(std::shared_ptr<HttpExchange> exchange);
    bool await_ready() { return wait_.await_ready(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        wait_.await_suspend(h);
    }
    HttpResponse await_resume();

  private:
    std::shared_ptr<HttpExchange> exchange_;
    SchedulerWait wait_;
};

// The handle of a request in flight. Move-only; destroying it unfinished aborts the request.
class [[nodiscard]] HttpOperation {
  public:
    explicit HttpOperation(std::shared_ptr<HttpExchange> exchange) noexcept
        : exchange_(std::move(exchange)) {}
    HttpOperation(HttpOperation&&) noexcept = default;
    HttpOperation& operator=(HttpOperation&& o) noexcept;
    HttpOperation(const HttpOperation&) = delete;
    HttpOperation& operator=(const HttpOperation&) = delete;
    ~HttpOperation() { Abort(); }

    bool IsDone() const;
    // The outcome; valid once IsDone().
    const HttpResponse& Response() const;
    // Stops the request now (a no-op once done); it then ends as failed, "aborted".
    void Abort();

    HttpAwaiter operator co_await() const { return HttpAwaiter(exchange_); }

  private:
    std::shared_ptr<HttpExchange> exchange_;
};

class HttpClient : public System {
  public:
    using Form = std::vector<std::pair<std::string, std::string>>;

    explicit HttpClient(HttpSettings settings = {});
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The client created last and still alive; throws std::logic_error when there is none.
    static HttpClient& Current();
    static bool HasCurrent();

    // GET with no body and the library's default headers.
    HttpOperation Get(const std::string& url);
    // POST of an application/x-www-form-urlencoded body: each key and value escaped, in order.
    HttpOperation PostForm(const std::string& url, const Form& fields);

    // Moves every transfer along and completes the finished ones. Never blocks.
    void Poll();
    // Blocks until a transfer has something to do or `timeoutMs` passes (tools and tests that wait
    // on a real socket). Does not complete anything: call Poll() (or run a frame) afterwards.
    void WaitForActivity(int timeoutMs);

    std::size_t InFlight() const;
    const std::vector<HttpRecord>& Records() const;
    const HttpSettings& Settings() const;
    // Applies to requests started from now on; those in flight keep the settings they started with.
    void SetSettings(HttpSettings settings);

    void AfterInput() override { Poll(); }

  private:
    // Defined by the backend (HttpClientCurl.cpp or HttpClientFetch.cpp).
    HttpOperation Start(const std::string& method, const std::string& url, const Form* form);
    std::unique_ptr<HttpClientCore> impl_;
};

}  // namespace Engine
