// The browser build's HttpClient: the same interface and results as the curl one, on emscripten's
// Fetch API. The page's own origin serves the game, so the browser's certificate checks apply and
// there are no cross-origin requests. The browser gives one time-out for the whole exchange: the
// connect time-out folds into it.
#ifdef __EMSCRIPTEN__
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

#include "platform/net/HttpClient.h"
#include "platform/task/Task.h"
#include "platform/task/WaitNode.h"

namespace Engine {

namespace {
std::vector<HttpClient*>& LiveClients() {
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

// What a form value becomes on the wire: RFC 3986 unreserved bytes stay, the rest is %XX (as curl).
std::string Escape(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
}  // namespace

class HttpExchange {
  public:
    HttpClient::Impl* owner = nullptr;  // null once complete, or once the client is gone
    emscripten_fetch_t* fetch = nullptr;
    std::string method;
    std::string body;
    std::size_t record = 0;
    std::int64_t cap = 0;
    // Set by the browser's callbacks between frames; Poll() publishes it at the frame point.
    bool arrived = false;
    bool arrivedOk = false;
    bool capped = false;
    long arrivedStatus = 0;
    std::string arrivedBody;
    std::string arrivedError;
    bool done = false;
    HttpResponse response;
};

struct HttpClient::Impl {
    HttpSettings settings;
    std::vector<std::shared_ptr<HttpExchange>> active;
    std::vector<HttpRecord> records;

    void Complete(HttpExchange& ex, bool ok, std::string error) {
        if (ex.fetch) {
            ex.fetch->userData = nullptr;
            emscripten_fetch_close(ex.fetch);  // aborts it when still running
            ex.fetch = nullptr;
        }
        ex.response.ok = ok;
        ex.response.error = ok ? std::string() : std::move(error);
        ex.done = true;
        ex.owner = nullptr;
        HttpRecord& r = records[ex.record];
        r.done = true;
        r.ok = ok;
        r.status = ex.response.status;
        r.error = ex.response.error;
        active.erase(
            std::remove_if(active.begin(), active.end(), [&](const auto& p) { return p.get() == &ex; }),
            active.end());
    }

    void Finish(HttpExchange& ex) {
        ex.response.status = ex.arrivedStatus;
        if (ex.capped) {
            ex.response.body.clear();
            Complete(ex, false, "the response is larger than " + std::to_string(ex.cap) + " bytes");
            return;
        }
        ex.response.body = std::move(ex.arrivedBody);
        if (!ex.arrivedError.empty())
            Complete(ex, false, ex.arrivedError);
        else if (ex.arrivedStatus < 200 || ex.arrivedStatus > 299)
            Complete(ex, false, "HTTP status " + std::to_string(ex.arrivedStatus));
        else
            Complete(ex, true, {});
    }
};

namespace {
HttpExchange* Of(emscripten_fetch_t* f) {
    return static_cast<HttpExchange*>(f->userData);
}

void Arrive(emscripten_fetch_t* f, bool ok) {
    HttpExchange* ex = Of(f);
    if (!ex) return;  // completed (aborted) on our side already
    ex->arrived = true;
    ex->arrivedOk = ok;
    ex->arrivedStatus = f->status;
    if (f->data && f->numBytes > 0) {
        if (static_cast<std::int64_t>(f->numBytes) > ex->cap)
            ex->capped = true;
        else
            ex->arrivedBody.assign(f->data, static_cast<std::size_t>(f->numBytes));
    }
    // An error status still carries its body; no status at all is a transport failure.
    if (!ok && f->status == 0)
        ex->arrivedError =
            f->readyState == 4 && std::strlen(f->statusText) ? f->statusText : "no answer from the server";
}

void OnSuccess(emscripten_fetch_t* f) {
    Arrive(f, true);
}
void OnError(emscripten_fetch_t* f) {
    Arrive(f, false);
}
void OnProgress(emscripten_fetch_t* f) {
    HttpExchange* ex = Of(f);
    if (!ex || ex->arrived) return;
    // A body that announces or reaches more than the cap stops here rather than filling memory.
    const auto total = static_cast<std::int64_t>(std::max(f->totalBytes, f->dataOffset + f->numBytes));
    if (total > ex->cap) {
        ex->arrived = true;
        ex->capped = true;
        ex->arrivedStatus = f->status;
    }
}
}  // namespace

// --- the awaiter ---------------------------------------------------------------------------------

namespace {
class HttpWait : public WaitNode {
  public:
    explicit HttpWait(std::shared_ptr<HttpExchange> ex) : ex_(std::move(ex)) {}
    bool ReadyNow() override { return ex_->done; }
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
    wait_.await_resume();
    return exchange_->response;
}

// --- the handle ----------------------------------------------------------------------------------

HttpOperation& HttpOperation::operator=(HttpOperation&& o) noexcept {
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
    if (!IsDone()) throw std::logic_error("the HTTP request has not completed");
    return exchange_->response;
}

void HttpOperation::Abort() {
    if (!exchange_ || exchange_->done) return;
    if (HttpClient::Impl* owner = exchange_->owner) owner->Complete(*exchange_, false, "aborted");
}

// --- the client ----------------------------------------------------------------------------------

HttpClient::HttpClient(HttpSettings settings) : impl_(std::make_unique<Impl>()) {
    impl_->settings = std::move(settings);
    LiveClients().push_back(this);
}

HttpClient::~HttpClient() {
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

HttpOperation HttpClient::Start(const std::string& method, const std::string& url, const Form* form) {
    Impl& im = *impl_;
    auto ex = std::make_shared<HttpExchange>();
    ex->cap = std::max<std::int64_t>(0, im.settings.maxResponseBytes);
    ex->record = im.records.size();
    ex->method = method;
    im.records.push_back({method, url, false, false, 0, {}});
    im.active.push_back(ex);
    ex->owner = &im;

    if (url.empty()) {
        im.Complete(*ex, false, "no address given");
        return HttpOperation(ex);
    }
    if (!IsHttps(url)) {
        im.Complete(*ex, false, "refused '" + url + "': only https:// addresses are allowed");
        return HttpOperation(ex);
    }
    static const char* kFormHeaders[] = {"Content-Type", "application/x-www-form-urlencoded", nullptr};
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, method.c_str(), sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned>(std::max(1, im.settings.totalTimeoutMs));
    attr.onsuccess = &OnSuccess;
    attr.onerror = &OnError;
    attr.onprogress = &OnProgress;
    attr.userData = ex.get();
    if (form) {
        for (const auto& [key, value] : *form) {
            if (!ex->body.empty()) ex->body += '&';
            ex->body += Escape(key) + "=" + Escape(value);
        }
        attr.requestHeaders = kFormHeaders;
        attr.requestData = ex->body.data();  // the exchange keeps the bytes alive
        attr.requestDataSize = ex->body.size();
    }
    ex->fetch = emscripten_fetch(&attr, url.c_str());
    if (!ex->fetch) im.Complete(*ex, false, "the browser refused the request");
    return HttpOperation(ex);
}

void HttpClient::Poll() {
    Impl& im = *impl_;
    // A copy: Finish drops entries from the list.
    const auto snapshot = im.active;
    for (const auto& ex : snapshot)
        if (ex->arrived && !ex->done) im.Finish(*ex);
}

void HttpClient::WaitForActivity(int) {
    // The browser delivers answers between frames; there is nothing to wait on inside one.
}

std::size_t HttpClient::InFlight() const {
    return impl_->active.size();
}

const std::vector<HttpRecord>& HttpClient::Records() const {
    return impl_->records;
}

const HttpSettings& HttpClient::Settings() const {
    return impl_->settings;
}

void HttpClient::SetSettings(HttpSettings settings) {
    impl_->settings = std::move(settings);
}

}  // namespace Engine
#endif
