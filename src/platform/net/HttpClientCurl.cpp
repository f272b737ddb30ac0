// The desktop HttpClient's transfers on libcurl's multi interface; the browser build has its own
// (HttpClientFetch.cpp). What both share is in HttpClient.cpp.
#ifndef __EMSCRIPTEN__
#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "platform/net/HttpClientCore.h"

namespace Engine {

namespace {
// The once flag makes curl_global_init run a single time however many clients are made. If the
// lambda throws, call_once leaves the flag unset and the next client tries again.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("libcurl did not start");
    });
}

// One request's curl handle; the body goes straight into the response.
class CurlExchange : public HttpExchange {
  public:
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    // Tells Finish that the write error curl reports came from the size cap and not from the
    // transport.
    bool capped = false;
    // curl writes here while the transfer runs, so the buffer lives in the exchange beside the
    // handle. A zero first byte means curl left no message.
    char errorText[CURL_ERROR_SIZE] = {};

    // The handle leaves the multi before it is cleaned up, and the header list goes after the
    // handle that points to it. The null checks cover an exchange that failed before it got
    // either.
    void Release() override {
        if (easy) {
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            easy = nullptr;
        }
        if (headers) {
            curl_slist_free_all(headers);
            headers = nullptr;
        }
    }

    // curl hands over the body in pieces. The cap is tested before appending, so the body cannot
    // grow past it: with a cap of 10 and 8 bytes held, a piece of 2 is taken and a piece of 3 ends
    // the transfer.
    static size_t OnData(char* data, size_t size, size_t count, void* self) {
        auto* ex = static_cast<CurlExchange*>(self);
        const size_t n = size * count;
        if (static_cast<std::int64_t>(ex->response.body.size() + n) > ex->cap) {
            ex->capped = true;
            return 0;  // makes curl stop with a write error
        }
        ex->response.body.append(data, n);
        return n;
    }
};

class CurlClientCore : public HttpClientCore {
  public:
    CURLM* multi = nullptr;

    CurlClientCore() {
        GlobalInit();
        multi = curl_multi_init();
        if (!multi) throw std::runtime_error("libcurl: no multi handle");
    }
    ~CurlClientCore() override { curl_multi_cleanup(multi); }
    CurlClientCore(const CurlClientCore&) = delete;
    CurlClientCore& operator=(const CurlClientCore&) = delete;

    // Has to run while the easy handle is open, since the status is read from it; it stays 0 when
    // no answer came. The cap shows in two ways: curl refuses an announced length, or OnData stops
    // a body that grew too long.
    void Finish(CurlExchange& ex, CURLcode result) {
        long status = 0;
        curl_easy_getinfo(ex.easy, CURLINFO_RESPONSE_CODE, &status);
        std::string failure;
        if (result != CURLE_OK)
            failure = ex.errorText[0] ? std::string(ex.errorText) : curl_easy_strerror(result);
        HttpClientCore::Finish(ex, status, ex.capped || result == CURLE_FILESIZE_EXCEEDED,
                               std::move(failure));
    }
};

// The cast holds because NewHttpClientCore below makes no other type in this build.
CurlClientCore& Core(const std::unique_ptr<HttpClientCore>& impl) {
    return static_cast<CurlClientCore&>(*impl);
}
}  // namespace

std::unique_ptr<HttpClientCore> NewHttpClientCore() {
    return std::make_unique<CurlClientCore>();
}

// Sets up the transfer and hands it to the multi handle; the bytes move in Poll. A request that
// cannot start still returns an operation, one that has already completed as failed.
HttpOperation HttpClient::Start(const std::string& method, const std::string& url, const Form* form) {
    CurlClientCore& im = Core(impl_);
    auto ex = std::make_shared<CurlExchange>();
    if (!im.Open(ex, method, url)) return HttpOperation(ex);
    CURL* easy = curl_easy_init();
    if (!easy) {
        im.Complete(*ex, false, "libcurl: no handle");
        return HttpOperation(ex);
    }
    // Set before anything later can fail, so that Release finds the handle to free.
    ex->multi = im.multi;
    ex->easy = easy;
    const HttpSettings& s = im.settings;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Poll gets the exchange back from this raw pointer and looks it up in the active list.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, ex.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, ex->errorText);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Only https may be used. Following redirects is not switched on, so a 3xx status ends the
    // transfer as a status outside 2xx.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!s.caFile.empty()) {
        // Debian sets a CA folder as well: without clearing it the public CAs would stay trusted.
        curl_easy_setopt(easy, CURLOPT_CAINFO, s.caFile.c_str());
        curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    }
    // curl reads 0 as its own default for connecting and as no limit for the total, so 0 and
    // negative settings become 1 ms.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1, s.connectTimeoutMs)));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(1, s.totalTimeoutMs)));
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(ex->cap));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlExchange::OnData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, ex.get());
    if (form) {
        const std::string body = HttpClientCore::FormBody(*form);
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The size goes in before COPYPOSTFIELDS, which copies that many bytes at once; the local
        // body may then go out of scope.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
        // curl keeps only the pointer to this list, so the exchange owns it until Release.
        ex->headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, ex->headers);
    }
    if (curl_multi_add_handle(im.multi, easy) != CURLM_OK) im.Complete(*ex, false, "libcurl: cannot start");
    return HttpOperation(ex);
}

void HttpClient::Poll() {
    CurlClientCore& im = Core(impl_);
    if (im.active.empty()) return;
    int running = 0;
    curl_multi_perform(im.multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(im.multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CurlExchange* ex = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &ex);
        // Copied out now, because the message does not outlive the handle's removal from the
        // multi.
        const CURLcode result = msg->data.result;
        // Keep the exchange alive while it completes: Complete drops the client's reference.
        const auto it = std::find_if(im.active.begin(), im.active.end(), [&](const auto& p) {
            return p.get() == static_cast<HttpExchange*>(ex);
        });
        if (it == im.active.end()) continue;
        const std::shared_ptr<HttpExchange> keep = *it;
        im.Finish(static_cast<CurlExchange&>(*keep), result);
    }
}

void HttpClient::WaitForActivity(int timeoutMs) {
    CurlClientCore& im = Core(impl_);
    if (im.active.empty()) return;
    // Returns early when a socket has something to do. It only waits: Poll must follow to move the
    // data. A negative time-out counts as 0.
    curl_multi_poll(im.multi, nullptr, 0, std::max(0, timeoutMs), nullptr);
}

}  // namespace Engine
#endif
