// The part of HttpClient both backends share; the transfers themselves are in HttpClientCurl.cpp
// (desktop) and HttpClientFetch.cpp (browser).
#include "platform/net/HttpClient.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "platform/net/HttpClientCore.h"
#include "platform/task/Task.h"
#include "platform/task/WaitNode.h"

namespace Engine {

namespace {
// Every live client in order of creation; the current one is the last, whatever order they end in.
std::vector<HttpClient*>& LiveClients() {
    // Holds plain pointers and owns none of them: the constructor adds a client and the destructor
    // must take it out again.
    static std::vector<HttpClient*> clients;
    return clients;
}

bool IsHttps(const std::string& url) {
    static constexpr std::string_view kScheme = "https://";
    if (url.size() <= kScheme.size()) return false;
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
    return true;
}

void Escape(const std::string& s, std::string& out) {
    static const char* hex = "0123456789ABCDEF";
    // The bytes must be unsigned: a negative char would be invalid for isalnum and would give a
    // negative index into hex. A space (0x20) becomes %20, and UTF-8 text is escaped byte by byte.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
}
}  // namespace

// --- the table -----------------------------------------------------------------------------------

bool HttpClientCore::Open(const std::shared_ptr<HttpExchange>& ex, const std::string& method,
                          const std::string& url) {
    // The cap is copied into the exchange, so a later SetSettings does not alter it; a negative
    // setting counts as 0.
    ex->cap = std::max<std::int64_t>(0, settings.maxResponseBytes);
    // An index rather than a pointer, because records may reallocate as it grows. The exchange is
    // entered in both lists before the address is checked, so that a refused request is recorded
    // and completed like any other. A false result means it has already ended and no transfer may
    // be started.
    ex->record = records.size();
    records.push_back({method, url, false, false, 0, {}});
    active.push_back(ex);
    ex->owner = this;
    if (url.empty()) {
        Complete(*ex, false, "no address given");
        return false;
    }
    if (!IsHttps(url)) {
        Complete(*ex, false, "refused '" + url + "': only https:// addresses are allowed");
        return false;
    }
    return true;
}

void HttpClientCore::Complete(HttpExchange& ex, bool ok, std::string error) {
    ex.Release();
    ex.response.ok = ok;
    ex.response.error = ok ? std::string() : std::move(error);
    ex.done = true;
    // Cuts the link to the client, so that a handle that outlives it cannot reach it through
    // Abort.
    ex.owner = nullptr;
    HttpRecord& r = records[ex.record];
    r.done = true;
    r.ok = ok;
    r.status = ex.response.status;
    r.error = ex.response.error;
    // Must stay last: active may hold the last reference to ex, which this then destroys.
    active.erase(std::remove_if(active.begin(), active.end(), [&](const auto& p) { return p.get() == &ex; }),
                 active.end());
}

void HttpClientCore::Finish(HttpExchange& ex, long status, bool capped, std::string failure) {
    ex.response.status = status;
    // The cap is tested first, so an oversized response is reported as such even if a failure text
    // came with it. Its partial body is discarded, whereas a response such as a 404 fails with its
    // body kept.
    if (capped) {
        ex.response.body.clear();
        Complete(ex, false, "the response is larger than " + std::to_string(ex.cap) + " bytes");
    } else if (!failure.empty()) {
        Complete(ex, false, std::move(failure));
    } else if (status < 200 || status > 299) {
        Complete(ex, false, "HTTP status " + std::to_string(status));
    } else {
        Complete(ex, true, {});
    }
}

std::string HttpClientCore::FormBody(const HttpClient::Form& fields) {
    std::string body;
    // The fields {"q", "a b"} and {"n", "2"} give "q=a%20b&n=2". Escaping the parts separately
    // keeps a & or = inside a value from being read as a separator.
    for (const auto& [key, value] : fields) {
        if (!body.empty()) body += '&';
        Escape(key, body);
        body += '=';
        Escape(value, body);
    }
    return body;
}

// --- the awaiter ---------------------------------------------------------------------------------

namespace {
class HttpWait : public WaitNode {
  public:
    explicit HttpWait(std::shared_ptr<HttpExchange> ex) : ex_(std::move(ex)) {}
    bool ReadyNow() override { return ex_->done; }
    // A waiting task whose owner is gone ends here rather than when the exchange does: the scheduler
    // then drops it, and freeing its frame aborts the request at once.
    bool Poll(const FrameStep&) override {
        return ex_->done || (promise && (promise->IsDropped() || promise->OwnerDestroyed()));
    }
    bool SkipsCurrentFrame() const override { return false; }

  private:
    std::shared_ptr<HttpExchange> ex_;
};
}  // namespace

HttpAwaiter::HttpAwaiter(std::shared_ptr<HttpExchange> exchange)
    : exchange_(std::move(exchange)), wait_(std::make_shared<HttpWait>(exchange_)) {}

HttpResponse HttpAwaiter::await_resume() {
    // The wait finishes first, then the response is copied, so the operation's own Response()
    // stays usable after the co_await.
    wait_.await_resume();
    return exchange_->response;
}

// --- the handle ----------------------------------------------------------------------------------

HttpOperation& HttpOperation::operator=(HttpOperation&& o) noexcept {
    // Without this check a self-move would abort the handle's own request. Otherwise the request
    // held so far is aborted before the new one is taken over.
    if (this != &o) {
        Abort();
        exchange_ = std::move(o.exchange_);
    }
    return *this;
}

bool HttpOperation::IsDone() const {
    return exchange_ && exchange_->done;
}

const HttpResponse& HttpOperation::Response() const {
    // An empty or moved-from handle also counts as not done, so it throws here instead of
    // dereferencing null.
    if (!IsDone()) throw std::logic_error("the HTTP request has not completed");
    return exchange_->response;
}

void HttpOperation::Abort() {
    if (!exchange_ || exchange_->done) return;
    // The exchange stays alive through this call, even though Complete removes it from active,
    // because the handle still shares it.
    if (HttpClientCore* owner = exchange_->owner) owner->Complete(*exchange_, false, "aborted");
}

// --- the client ----------------------------------------------------------------------------------

HttpClient::HttpClient(HttpSettings settings) : impl_(NewHttpClientCore()) {
    impl_->settings = std::move(settings);
    LiveClients().push_back(this);
}

HttpClient::~HttpClient() {
    // Complete removes the exchange from active, so the loop takes the front afresh until none is
    // left. Handles that outlive the client then hold a finished, failed response.
    while (!impl_->active.empty())
        impl_->Complete(*impl_->active.front(), false, "the HTTP client was shut down");
    auto& live = LiveClients();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

HttpClient& HttpClient::Current() {
    if (LiveClients().empty()) throw std::logic_error("no HTTP client is running");
    return *LiveClients().back();
}

bool HttpClient::HasCurrent() {
    return !LiveClients().empty();
}

HttpOperation HttpClient::Get(const std::string& url) {
    return Start("GET", url, nullptr);
}

HttpOperation HttpClient::PostForm(const std::string& url, const Form& fields) {
    return Start("POST", url, &fields);
}

std::size_t HttpClient::InFlight() const {
    return impl_->active.size();
}

const std::vector<HttpRecord>& HttpClient::Records() const {
    // Starting another request may reallocate the list, so references to single records should not
    // be kept across Get or PostForm.
    return impl_->records;
}

const HttpSettings& HttpClient::Settings() const {
    return impl_->settings;
}

void HttpClient::SetSettings(HttpSettings settings) {
    impl_->settings = std::move(settings);
}

}  // namespace Engine
