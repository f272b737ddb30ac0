// The desktop client on libcurl; the browser build has its own (HttpClientFetch.cpp).
#ifndef __EMSCRIPTEN__
#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <stdexcept>

#include "platform/task/Task.h"
#include "platform/task/WaitNode.h"

namespace Engine {

namespace {
// Every live client in order of creation; the current one is the last, whatever order they end in.
std::vector<HttpClient*>& LiveClients() {
    static std::vector<HttpClient*> clients;
    return clients;
}

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("libcurl did not start");
    });
}

bool IsHttps(const std::string& url) {
    static constexpr std::string_view kScheme = "https://";
    if (url.size() <= kScheme.size()) return false;
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
    return true;
}
}  // namespace

// One request: the curl handle and what it has received so far. Lives as long as a handle, an
// awaiter or the client refers to it; the curl side is released as soon as it completes.
class HttpExchange {
  public:
    HttpClient::Impl* owner = nullptr;  // null once complete, or once the client is gone
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::size_t record = 0;
    std::int64_t cap = 0;
    bool capped = false;
    char errorText[CURL_ERROR_SIZE] = {};
    bool done = false;
    HttpResponse response;

    static size_t OnData(char* data, size_t size, size_t count, void* self) {
        auto* ex = static_cast<HttpExchange*>(self);
        const size_t n = size * count;
        if (static_cast<std::int64_t>(ex->response.body.size() + n) > ex->cap) {
            ex->capped = true;
            return 0;  // makes curl stop with a write error
        }
        ex->response.body.append(data, n);
        return n;
    }
};

struct HttpClient::Impl {
    HttpSettings settings;
    CURLM* multi = nullptr;
    std::vector<std::shared_ptr<HttpExchange>> active;
    std::vector<HttpRecord> records;

    // Releases the curl side and publishes the outcome.
    void Complete(HttpExchange& ex, bool ok, std::string error) {
        if (ex.easy) {
            curl_multi_remove_handle(multi, ex.easy);
            curl_easy_cleanup(ex.easy);
            ex.easy = nullptr;
        }
        if (ex.headers) {
            curl_slist_free_all(ex.headers);
            ex.headers = nullptr;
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

    void Finish(HttpExchange& ex, CURLcode result) {
        long status = 0;
        curl_easy_getinfo(ex.easy, CURLINFO_RESPONSE_CODE, &status);
        ex.response.status = status;
        if (ex.capped || result == CURLE_FILESIZE_EXCEEDED) {
            ex.response.body.clear();
            Complete(ex, false, "the response is larger than " + std::to_string(ex.cap) + " bytes");
        } else if (result != CURLE_OK) {
            std::string why = ex.errorText[0] ? std::string(ex.errorText) : curl_easy_strerror(result);
            Complete(ex, false, why);
        } else if (status < 200 || status > 299) {
            Complete(ex, false, "HTTP status " + std::to_string(status));
        } else {
            Complete(ex, true, {});
        }
    }
};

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
    GlobalInit();
    impl_->settings = std::move(settings);
    impl_->multi = curl_multi_init();
    if (!impl_->multi) throw std::runtime_error("libcurl: no multi handle");
    LiveClients().push_back(this);
}

HttpClient::~HttpClient() {
    while (!impl_->active.empty())
        impl_->Complete(*impl_->active.front(), false, "the HTTP client was shut down");
    curl_multi_cleanup(impl_->multi);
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
    CURL* easy = curl_easy_init();
    if (!easy) {
        im.Complete(*ex, false, "libcurl: no handle");
        return HttpOperation(ex);
    }
    ex->easy = easy;
    const HttpSettings& s = im.settings;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, ex.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, ex->errorText);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!s.caFile.empty()) {
        // Debian sets a CA folder as well: without clearing it the public CAs would stay trusted.
        curl_easy_setopt(easy, CURLOPT_CAINFO, s.caFile.c_str());
        curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1, s.connectTimeoutMs)));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(1, s.totalTimeoutMs)));
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(ex->cap));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpExchange::OnData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, ex.get());
    if (form) {
        std::string body;
        for (const auto& [key, value] : *form) {
            char* k = curl_easy_escape(easy, key.data(), static_cast<int>(key.size()));
            char* v = curl_easy_escape(easy, value.data(), static_cast<int>(value.size()));
            if (!k || !v) {
                curl_free(k);
                curl_free(v);
                im.Complete(*ex, false, "libcurl: cannot escape the form");
                return HttpOperation(ex);
            }
            if (!body.empty()) body += '&';
            body.append(k).append("=").append(v);
            curl_free(k);
            curl_free(v);
        }
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
        ex->headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, ex->headers);
    }
    if (curl_multi_add_handle(im.multi, easy) != CURLM_OK) im.Complete(*ex, false, "libcurl: cannot start");
    return HttpOperation(ex);
}

void HttpClient::Poll() {
    Impl& im = *impl_;
    if (im.active.empty()) return;
    int running = 0;
    curl_multi_perform(im.multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(im.multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        HttpExchange* ex = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &ex);
        const CURLcode result = msg->data.result;
        // Keep the exchange alive while it completes: Complete drops the client's reference.
        const auto it =
            std::find_if(im.active.begin(), im.active.end(), [&](const auto& p) { return p.get() == ex; });
        if (it == im.active.end()) continue;
        const std::shared_ptr<HttpExchange> keep = *it;
        im.Finish(*keep, result);
    }
}

void HttpClient::WaitForActivity(int timeoutMs) {
    if (impl_->active.empty()) return;
    curl_multi_poll(impl_->multi, nullptr, 0, std::max(0, timeoutMs), nullptr);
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
