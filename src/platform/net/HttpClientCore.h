#pragma once
// What the two HttpClient backends share (HttpClientCurl.cpp on libcurl for the desktop,
// HttpClientFetch.cpp on the browser's Fetch API): one request's bookkeeping, the client's table of
// requests and how an ended transfer becomes a result. Only the client's own files include it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/HttpClient.h"

namespace Engine {

// One request. Lives as long as a handle, an awaiter or the client refers to it; the backend's side
// (a derived class) is released as soon as it completes.
class HttpExchange {
  public:
    virtual ~HttpExchange() = default;
    // Stops the transfer if it still runs and frees what the backend holds for it. Called once, when
    // the exchange completes (also when it never started).
    virtual void Release() = 0;

    HttpClientCore* owner = nullptr;  // null once complete, or once the client is gone
    std::size_t record = 0;
    std::int64_t cap = 0;  // the size cap the request started with
    bool done = false;
    HttpResponse response;
};

// The client's state; each backend derives its own and makes it in NewHttpClientCore().
class HttpClientCore {
  public:
    virtual ~HttpClientCore() = default;

    // Enters a new request in the table under the current settings. False when the address is not
    // one to send to: the exchange has then completed as failed.
    bool Open(const std::shared_ptr<HttpExchange>& ex, const std::string& method, const std::string& url);
    // Releases the backend's side and publishes the outcome.
    void Complete(HttpExchange& ex, bool ok, std::string error);
    // The outcome of a transfer that ended: over the cap, a transport failure (`failure` not empty),
    // a status outside 2xx, or success. The body is already in ex.response.
    void Finish(HttpExchange& ex, long status, bool capped, std::string failure);
    // The application/x-www-form-urlencoded body of `fields`: RFC 3986 unreserved bytes stay, the
    // rest is %XX.
    static std::string FormBody(const HttpClient::Form& fields);

    HttpSettings settings;
    std::vector<std::shared_ptr<HttpExchange>> active;
    std::vector<HttpRecord> records;
};

std::unique_ptr<HttpClientCore> NewHttpClientCore();

}  // namespace Engine
