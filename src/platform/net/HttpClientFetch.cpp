// The browser build's HttpClient transfers, on emscripten's Fetch API; what both backends share is
// in HttpClient.cpp. The page's own origin serves the game, so the browser's certificate checks
// apply and there are no cross-origin requests. The browser gives one time-out for the whole
// exchange: the connect time-out folds into it.
#ifdef __EMSCRIPTEN__
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>

#include "platform/net/HttpClientCore.h"

namespace Engine {

namespace {
class FetchExchange : public HttpExchange {
  public:
    emscripten_fetch_t* fetch = nullptr;
    std::string body;
    // Set by the browser's callbacks between frames; Poll() publishes it at the frame point.
    bool arrived = false;
    bool capped = false;
    long arrivedStatus = 0;
    std::string arrivedBody;
    std::string arrivedError;

    void Release() override {
        if (!fetch) return;
        fetch->userData = nullptr;
        emscripten_fetch_close(fetch);  // aborts it when still running
        fetch = nullptr;
    }
};

class FetchClientCore : public HttpClientCore {
  public:
    void Finish(FetchExchange& ex) {
        if (!ex.capped) ex.response.body = std::move(ex.arrivedBody);
        HttpClientCore::Finish(ex, ex.arrivedStatus, ex.capped, std::move(ex.arrivedError));
    }
};

FetchExchange* Of(emscripten_fetch_t* f) {
    return static_cast<FetchExchange*>(f->userData);
}

void Arrive(emscripten_fetch_t* f, bool ok) {
    FetchExchange* ex = Of(f);
    if (!ex) return;  // completed (aborted) on our side already
    ex->arrived = true;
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
    FetchExchange* ex = Of(f);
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

std::unique_ptr<HttpClientCore> NewHttpClientCore() {
    return std::make_unique<FetchClientCore>();
}

HttpOperation HttpClient::Start(const std::string& method, const std::string& url, const Form* form) {
    HttpClientCore& im = *impl_;
    auto ex = std::make_shared<FetchExchange>();
    if (!im.Open(ex, method, url)) return HttpOperation(ex);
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
        ex->body = HttpClientCore::FormBody(*form);
        attr.requestHeaders = kFormHeaders;
        attr.requestData = ex->body.data();  // the exchange keeps the bytes alive
        attr.requestDataSize = ex->body.size();
    }
    ex->fetch = emscripten_fetch(&attr, url.c_str());
    if (!ex->fetch) im.Complete(*ex, false, "the browser refused the request");
    return HttpOperation(ex);
}

void HttpClient::Poll() {
    auto& im = static_cast<FetchClientCore&>(*impl_);
    // A copy: Finish drops entries from the list.
    const auto snapshot = im.active;
    for (const auto& p : snapshot) {
        auto& ex = static_cast<FetchExchange&>(*p);
        if (ex.arrived && !ex.done) im.Finish(ex);
    }
}

void HttpClient::WaitForActivity(int) {
    // The browser delivers answers between frames; there is nothing to wait on inside one.
}

}  // namespace Engine
#endif
