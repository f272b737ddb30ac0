/*
 * Serves the score table, posted scores and optional static files over HTTPS, with libmicrohttpd's
 * event loops calling in through static callbacks. A GET is answered on the loop's own thread from
 * a cached response. A POST is checked there, then its connection is suspended and queued for the
 * single writer thread, which stores posts in batches, merges them into the table and resumes the
 * connections so that the loop can send the answers. The queue, the stopping flag and the count of
 * unanswered posts share one mutex, and shutdown relies on the writer finishing before the daemon
 * is stopped.
 */
#include "LeaderboardServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "FormDecoder.h"
#include "ScoreValidation.h"
#include "SelfSignedCert.h"
#include "StaticFiles.h"

namespace LeaderboardService {

namespace {

constexpr const char* kText = "text/plain; charset=utf-8";
// TLS 1.2 and 1.3 only.
constexpr const char* kTlsPriorities = "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2";
// Upper bound for one store_->AddBatch call: 1500 queued posts go in as 1024 and then 476.
constexpr std::size_t kMaxBatch = 1024;

// Uses gmtime_r with a local buffer because the event loops and the writer call this at the same
// time. The text is 20 characters plus the terminator, so it fits in 32.
std::string UtcNow() {
    const std::time_t t = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// An empty file is refused like an unreadable one, so a blank certificate or key stops the start
// with its path in the message.
std::string ReadFile(const std::string& path, const char* what) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    if (!in || s.str().empty()) throw std::runtime_error("cannot read the " + std::string(what) + " " + path);
    return s.str();
}

// Method and path come from the client: keep the log line one line of printable text.
std::string Printable(const char* text, std::size_t max = 200) {
    std::string out;
    for (const char* p = text ? text : ""; *p && out.size() < max; ++p)
        out += static_cast<unsigned char>(*p) < 0x20 || static_cast<unsigned char>(*p) >= 0x7F ? '?' : *p;
    return out.empty() ? "-" : out;
}

// Returns the record that Callbacks::Notify put in the socket context when the connection started,
// or null if the library has no such information.
ConnectionGuard::Connection* GuardRecord(MHD_Connection* c) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<ConnectionGuard::Connection*>(info->socket_context) : nullptr;
}

std::string ClientAddress(MHD_Connection* c) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    return info ? AddressText(info->client_addr) : "?";
}

}  // namespace

// State of one request, from the first Access call to Completed, which deletes it. While the
// connection is suspended the writer fills in post, taken and resumed; the event loop touches them
// again only after the resume, so the fields need no lock of their own.
struct LeaderboardServer::Request {
    using Clock = std::chrono::steady_clock;
    std::string method, path, address;
    // For the commit figures: the first byte of the head seen, the post queued, taken by the writer,
    // and its connection resumed.
    Clock::time_point arrived = Clock::now(), queued, taken, resumed;
    // Owned by the guard and tied to the connection, so on a kept-alive connection several
    // requests in turn point to the same record.
    ConnectionGuard::Connection* connection = nullptr;
    bool headChecked = false;
    std::string body;
    bool tooLarge = false;
    // Bytes thrown away once the body went over the limit; Handle drops the connection when they
    // grow too many.
    std::size_t discarded = 0;
    bool waiting = false;  // handed to the writer
    PendingPost post;
    // Stays 0 when no answer was queued, which the log shows as "-".
    unsigned status = 0;
    std::size_t bytes = 0;
    std::string reason;
};

// A ready response together with the table body it was built from. AnswerTable compares the body
// pointers to decide whether the response is still current.
struct LeaderboardServer::CachedAnswer {
    std::shared_ptr<const std::string> body;
    MHD_Response* response = nullptr;
    ~CachedAnswer() {
        // Gives up only this object's reference: the library counts references, so an answer still
        // being sent keeps the response alive.
        if (response) MHD_destroy_response(response);
    }
};

// Static entry points for the C library; cls is the server pointer handed over in Start.
struct LeaderboardServer::Callbacks {
    static MHD_Result Access(void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                             const char* upload, std::size_t* uploadSize, void** context) {
        auto* self = static_cast<LeaderboardServer*>(cls);
        auto* r = static_cast<Request*>(*context);
        // The context is null on the first call for a request and holds the same Request on later
        // ones. Handle routes on the text as Printable leaves it, not on the raw URL.
        if (!r) {
            r = new Request;
            r->method = Printable(method, 16);
            r->path = Printable(url);
            r->address = ClientAddress(c);
            r->connection = GuardRecord(c);
            *context = r;
        }
        // MHD_NO makes the library close the connection, so a 0 from Handle means that no answer
        // could or should be sent.
        return self->Handle(c, *r, upload, uploadSize) ? MHD_YES : MHD_NO;
    }
    static void Completed(void* cls, MHD_Connection* c, void** context, MHD_RequestTerminationCode toe) {
        static_cast<LeaderboardServer*>(cls)->Completed(c, static_cast<Request*>(*context), toe);
        *context = nullptr;
    }
    static void Notify(void* cls, MHD_Connection* c, void** socketContext,
                       MHD_ConnectionNotificationCode toe) {
        // Start and close come as a pair: the record made by Opened is kept in the socket context
        // and handed back to Closed, after which the pointer must not be used.
        auto& guard = *static_cast<LeaderboardServer*>(cls)->guard_;
        if (toe == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* fd = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
            const MHD_ConnectionInfo* peer = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
            *socketContext = guard.Opened(fd ? fd->connect_fd : -1, peer ? peer->client_addr : nullptr);
        } else {
            guard.Closed(static_cast<ConnectionGuard::Connection*>(*socketContext));
            *socketContext = nullptr;
        }
    }
    static MHD_Result Admit(void* cls, const sockaddr* addr, socklen_t) {
        auto* self = static_cast<LeaderboardServer*>(cls);
        // Tested before the guard, so a connection refused during shutdown takes no place under
        // the caps.
        if (self->closing_.load()) {
            self->Log("refused a connection from " + AddressText(addr) + ": the service is stopping");
            return MHD_NO;
        }
        return self->guard_->Admit(addr) ? MHD_YES : MHD_NO;
    }
    static void Logger(void* cls, const char* format, va_list ap) {
        char text[512];
        // Longer messages are cut at 511 characters. Trailing line ends go because Log adds its
        // own.
        std::vsnprintf(text, sizeof text, format, ap);
        std::string line = text;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        static_cast<LeaderboardServer*>(cls)->Log("http: " + line);
    }
};

// Throws on bad options, certificate, key or store, so a constructed server has a filled table and
// a running writer but listens only after Start.
LeaderboardServer::LeaderboardServer(ServerOptions options)
    : options_(std::move(options)), table_(options_.top) {
    if (options_.cert.empty() || options_.key.empty())
        throw std::runtime_error(
            "the service needs a certificate and a key (--cert/--key or --generate-cert)");
    if (options_.top < 1) throw std::runtime_error("--top must be 1 or more");
    CheckCertificateDates(options_.cert);
    certPem_ = ReadFile(options_.cert, "certificate");
    keyPem_ = ReadFile(options_.key, "key");
    store_ = OpenScoreStore(options_.db, options_.postsPerMinute);
    const int top = options_.top;
    // The first callback merges the rows it is given into the table; the second rebuilds the table
    // from the store. The limit is captured by value.
    store_->Watch([this](const std::vector<ScoreRow>& rows) { table_.Merge(rows); },
                  [this, top] { table_.Reset(store_->Top(top)); });
    table_.Reset(store_->Top(top));
    ConnectionLimits limits;
    limits.perAddress = options_.perAddressConnections;
    limits.total = options_.maxConnections;
    limits.deadline = options_.requestDeadline;
    if (!options_.playDir.empty())
        play_ = std::make_unique<StaticFiles>(options_.playDir, "/play/", "arrow-runner.html");
    guard_ = std::make_unique<ConnectionGuard>(
        limits, [this](const std::string& line) { Log(UtcNow() + " " + line); }, options_.now);
    // Started last, because Writer uses the store and the table. A throw after this line would
    // also destroy a joinable thread, which ends the process.
    writer_ = std::thread([this] { Writer(); });
}

LeaderboardServer::~LeaderboardServer() {
    // Harmless after an explicit Stop: the writer is no longer joinable and daemon_ is null, so
    // the second call returns early.
    Stop();
}

// A caller's log function runs without the mutex and from several threads, so it must do its own
// locking. The mutex only keeps lines on stderr whole.
void LeaderboardServer::Log(const std::string& line) {
    if (options_.log) {
        options_.log(line);
        return;
    }
    std::lock_guard lock(logMutex_);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void LeaderboardServer::Start() {
    sockaddr_storage address{};
    // Suspend and resume must be enabled here, since HandlePost parks connections while the writer
    // works.
    unsigned flags =
        MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_TLS | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
    // Both pointers view the same storage, which is large enough for either family. inet_pton
    // returns 1 only for a valid address of the family asked for, so IPv4 is tried first and IPv6
    // second.
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (inet_pton(AF_INET, options_.bind.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<std::uint16_t>(options_.port));
    } else if (inet_pton(AF_INET6, options_.bind.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<std::uint16_t>(options_.port));
        flags |= MHD_USE_IPv6;
    } else {
        throw std::runtime_error("--bind " + options_.bind + " is not an IPv4 or IPv6 address");
    }
    const unsigned threads = static_cast<unsigned>(std::max(1, options_.threads));
    // The library counts in whole seconds, so the deadline is rounded up: 1500 ms gives (1500 +
    // 999) / 1000 = 2, and 0 ms is raised to 1, since a timeout of 0 would mean none.
    const unsigned timeout =
        static_cast<unsigned>(std::max<long long>(1, (options_.requestDeadline.count() + 999) / 1000));
    // The port argument is 0 because MHD_OPTION_SOCK_ADDR carries both address and port. The
    // connection limit is multiplied by the thread count so that each loop's share equals the full
    // cap: 4096 with 4 threads gives 16384, or 4096 a loop. certPem_ and keyPem_ are members, so
    // their text outlives this call.
    daemon_ = MHD_start_daemon(
        flags, 0, &Callbacks::Admit, this, &Callbacks::Access, this,
        // First, or the library logs the other options' messages on its own.
        MHD_OPTION_EXTERNAL_LOGGER, &Callbacks::Logger, this, MHD_OPTION_SOCK_ADDR, &address,
        MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(threads),
        // The guard enforces the caps exactly and says so in the log; the library's own limits only
        // back it up (it splits the total between its event loops and refuses without a word).
        MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(options_.maxConnections) * threads,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<unsigned>(options_.perAddressConnections) * 2,
        // Inactivity, for answers that a client does not read; the request deadline is the guard's.
        MHD_OPTION_CONNECTION_TIMEOUT, timeout, MHD_OPTION_NOTIFY_COMPLETED, &Callbacks::Completed, this,
        MHD_OPTION_NOTIFY_CONNECTION, &Callbacks::Notify, this, MHD_OPTION_HTTPS_MEM_CERT, certPem_.c_str(),
        MHD_OPTION_HTTPS_MEM_KEY, keyPem_.c_str(), MHD_OPTION_HTTPS_PRIORITIES, kTlsPriorities,
        MHD_OPTION_LISTEN_BACKLOG_SIZE,
        1024u,  // Last: the library's default address reuse stays unless asked (the list ends here then).
        options_.reusePort ? MHD_OPTION_LISTENING_ADDRESS_REUSE : MHD_OPTION_END, 1u, MHD_OPTION_END);
    if (!daemon_)
        throw std::runtime_error("cannot serve on " + options_.bind + ":" + std::to_string(options_.port) +
                                 " with the certificate " + options_.cert + " and the key " + options_.key);
    // Asks for the port really bound, which differs from the option when that is 0 and the system
    // picks one.
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    port_ = info ? info->port : options_.port;
}

// Shuts down in a fixed order: refuse newcomers, let the writer empty the queue, wait briefly for
// answers, then stop the daemon. The daemon must come last because the writer resumes connections
// that belong to it, and the library requires suspended connections to be resumed before it stops.
void LeaderboardServer::Stop() {
    // New clients are refused from here on. Not MHD_quiesce_daemon: with a pool of epoll loops it
    // races a busy loop removing the same listener and the library aborts the process.
    closing_ = true;
    {
        // HandlePost tests stopping_ under this same mutex, so no post can enter the queue after
        // the writer has seen it empty and left.
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
    }
    queueWake_.notify_all();
    if (writer_.joinable()) writer_.join();
    if (!daemon_) return;
    {
        // The posts just committed get a short while to deliver their answers.
        std::unique_lock lock(queueMutex_);
        // awaitingAnswer_ counts posts the writer took whose requests have not completed. A slow
        // client delays the stop by half a second at most.
        drained_.wait_for(lock, std::chrono::milliseconds(500), [&] { return awaitingAnswer_ == 0; });
    }
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
    // Written after the daemon has stopped, so the last answers are in the figures; a run without
    // a store transaction logs nothing.
    if (commits_.Get().transactions) Log(UtcNow() + " " + commits_.Summary());
}

// Queues a text answer and notes status, size and refusal reason for the line that Completed logs.
// Returns 0 if the library could not take it.
int LeaderboardServer::Answer(MHD_Connection* c, Request& r, unsigned status, const std::string& text) {
    // Refusals are a line of text; the acceptance is the bare "OK" that the game logs.
    const std::string body = status == MHD_HTTP_OK ? text : text + "\n";
    // The library must copy, since body is a local that is gone before the answer is sent.
    MHD_Response* response =
        MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) return 0;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, kText);
    if (status == MHD_HTTP_METHOD_NOT_ALLOWED)
        MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD, POST");
    const MHD_Result ok = MHD_queue_response(c, status, response);
    // The queued answer holds its own reference, so ours is dropped whether or not queueing
    // worked.
    MHD_destroy_response(response);
    r.status = status;
    r.bytes = body.size();
    if (status != MHD_HTTP_OK) r.reason = text;
    return ok == MHD_YES;
}

int LeaderboardServer::AnswerFile(MHD_Connection* c, Request& r) {
    // With the prefix "/play/" a request for "/play" matches here and is redirected to "/play/".
    if (r.path + "/" == play_->Prefix()) {
        // The page's relative addresses need the slash.
        MHD_Response* response = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
        if (!response) return 0;
        MHD_add_response_header(response, MHD_HTTP_HEADER_LOCATION, play_->Prefix().c_str());
        const MHD_Result ok = MHD_queue_response(c, MHD_HTTP_MOVED_PERMANENTLY, response);
        MHD_destroy_response(response);
        r.status = MHD_HTTP_MOVED_PERMANENTLY;
        return ok == MHD_YES;
    }
    // The path and the client's Accept-Encoding together choose the file; the lookup gives null
    // when the header is absent.
    const auto file = play_->Resolve(
        r.path, MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_ACCEPT_ENCODING));
    if (!file) return Answer(c, r, MHD_HTTP_NOT_FOUND, "no such file");
    // The size is taken from the open descriptor, not the path, so it belongs to the very file
    // being sent even if the path is replaced meanwhile.
    const int fd = ::open(file->path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0) ::close(fd);
        return Answer(c, r, MHD_HTTP_NOT_FOUND, "no such file");
    }
    // The library closes the descriptor with the response.
    MHD_Response* response = MHD_create_response_from_fd(static_cast<std::uint64_t>(st.st_size), fd);
    // No response exists to own the descriptor, so it is closed here or it would leak.
    if (!response) {
        ::close(fd);
        return 0;
    }
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, file->contentType.c_str());
    // Caches may keep a copy but must check with the server before using it again.
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-cache");
    if (!file->encoding.empty())
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_ENCODING, file->encoding.c_str());
    // Keeps a shared cache from handing a compressed copy to a client that did not ask for one.
    if (file->hasVariants) MHD_add_response_header(response, MHD_HTTP_HEADER_VARY, "Accept-Encoding");
    const MHD_Result ok = MHD_queue_response(c, MHD_HTTP_OK, response);
    MHD_destroy_response(response);
    r.status = MHD_HTTP_OK;
    r.bytes = static_cast<std::size_t>(st.st_size);
    return ok == MHD_YES;
}

// Builds a response only when the table's body has changed and otherwise queues the cached one
// again, so many readers share one buffer.
int LeaderboardServer::AnswerTable(MHD_Connection* c, Request& r) {
    const auto body = table_.Body();
    std::shared_ptr<CachedAnswer> answer;
    {
        std::lock_guard lock(answerMutex_);
        // Compares pointers, not text. The cached answer holds a reference to its body, so that
        // address cannot be reused for a newer one while the comparison matters.
        if (!answer_ || answer_->body != body) {
            auto made = std::make_shared<CachedAnswer>();
            made->body = body;
            // The library may still be sending this answer after a newer table replaced it: the
            // bytes live as long as the library holds the response.
            auto* holder = new std::shared_ptr<const std::string>(body);
            made->response = MHD_create_response_from_buffer_with_free_callback_cls(
                body->size(), const_cast<char*>(body->data()),
                [](void* p) { delete static_cast<std::shared_ptr<const std::string>*>(p); }, holder);
            // Without a response the free callback never runs, so the holder is deleted by hand.
            if (!made->response) {
                delete holder;
                return 0;
            }
            MHD_add_response_header(made->response, MHD_HTTP_HEADER_CONTENT_TYPE, kText);
            answer_ = made;
        }
        // The local reference keeps this response alive after the lock is released, even if
        // another loop replaces answer_ before it is queued.
        answer = answer_;
    }
    r.status = MHD_HTTP_OK;
    r.bytes = body->size();
    return MHD_queue_response(c, MHD_HTTP_OK, answer->response) == MHD_YES;
}

// Called several times for a request: once with the head, then for each piece of body, then with
// an upload size of 0 at the end, and once more after the writer resumes a post. Returning 1
// without queueing an answer means carry on.
int LeaderboardServer::Handle(MHD_Connection* c, Request& r, const char* upload, std::size_t* uploadSize) {
    const bool isGet = r.method == "GET" || r.method == "HEAD";
    if (!r.headChecked) {
        // Refusing here, before any body is read, spares the transfer of a body that would be
        // rejected anyway.
        r.headChecked = true;
        if (play_ && play_->Covers(r.path)) {
            if (!isGet) return Answer(c, r, MHD_HTTP_METHOD_NOT_ALLOWED, "only GET is served here");
            return AnswerFile(c, r);
        }
        if (r.path != "/") return Answer(c, r, MHD_HTTP_NOT_FOUND, "only / is served");
        // Nothing is queued yet: the table is answered on the next call, when the request is
        // complete.
        if (isGet) return 1;
        if (r.method != "POST")
            return Answer(c, r, MHD_HTTP_METHOD_NOT_ALLOWED, "only GET and POST are served");
        if (MHD_get_connection_values(c, MHD_GET_ARGUMENT_KIND, nullptr, nullptr) > 0)
            return Answer(c, r, MHD_HTTP_BAD_REQUEST, "the form goes in the body, not in the query string");
        const char* type = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_TYPE);
        if (!type)
            return Answer(
                c, r, MHD_HTTP_BAD_REQUEST,
                "the body must be a form: Content-Type application/x-www-form-urlencoded is missing");
        if (!IsFormContentType(type))
            return Answer(c, r, MHD_HTTP_BAD_REQUEST,
                          "the body must be a form: Content-Type is not application/x-www-form-urlencoded");
        const char* length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
        // An early refusal based on the declared length alone. A chunked body has none, so the
        // byte count below still decides; a number too big for strtoull becomes its maximum and is
        // refused too.
        if (length && std::strtoull(length, nullptr, 10) > options_.maxBodyBytes)
            return Answer(c, r, MHD_HTTP_CONTENT_TOO_LARGE,
                          "the body is larger than " + std::to_string(options_.maxBodyBytes) + " bytes");
        return 1;
    }
    // Each piece is either stored or discarded in full, and the size is set to 0 to tell the
    // library that all of it was consumed.
    if (*uploadSize != 0) {
        // Counted whatever the transfer encoding: chunked bodies arrive here decoded, piece by piece.
        if (!r.tooLarge && r.body.size() + *uploadSize <= options_.maxBodyBytes) {
            r.body.append(upload, *uploadSize);
        } else {
            r.tooLarge = true;
            r.discarded += *uploadSize;
            // The 413 goes out once the body ends; a client that never ends it is dropped.
            if (r.discarded > 16 * options_.maxBodyBytes) {
                r.status = MHD_HTTP_CONTENT_TOO_LARGE;
                r.reason = "the body is far larger than the limit: connection dropped";
                return 0;
            }
        }
        *uploadSize = 0;
        return 1;
    }
    // Must come before the code below, or a resumed post would be handled and queued a second
    // time. The flag stays set because Completed needs it to lower awaitingAnswer_.
    if (r.waiting) {
        // Back from the writer.
        commits_.Answered(r.queued - r.arrived, r.taken - r.queued, Request::Clock::now() - r.resumed);
        switch (r.post.outcome) {
            // A duplicate is answered like a new score, so a client that repeats a post whose
            // answer it lost sees success.
            case PostOutcome::Stored:
            case PostOutcome::Duplicate:
                return Answer(c, r, MHD_HTTP_OK, "OK");
            case PostOutcome::RateLimited:
                return Answer(c, r, MHD_HTTP_TOO_MANY_REQUESTS,
                              "more than " + std::to_string(options_.postsPerMinute) +
                                  " posts a minute from this address");
            case PostOutcome::Failed:
                break;
        }
        return Answer(c, r, MHD_HTTP_INTERNAL_SERVER_ERROR, "the score could not be stored");
    }
    // Reached once the body has ended and before a post is queued, so the time spent waiting for
    // the writer is not charged to the client's deadline.
    guard_->RequestIn(r.connection);
    if (isGet) return AnswerTable(c, r);
    return HandlePost(c, r);
}

// Checks the form field by field, answers the first problem with a refusal, and otherwise hands
// the post to the writer with the connection suspended.
int LeaderboardServer::HandlePost(MHD_Connection* c, Request& r) {
    if (r.tooLarge)
        return Answer(c, r, MHD_HTTP_CONTENT_TOO_LARGE,
                      "the body is larger than " + std::to_string(options_.maxBodyBytes) + " bytes");
    std::string reason;
    const auto fields = DecodeForm(r.body, reason);
    if (!fields) return Answer(c, r, MHD_HTTP_BAD_REQUEST, reason);
    // These point into fields, which stays unchanged until the function returns.
    const std::string* values[3] = {nullptr, nullptr, nullptr};
    const char* names[3] = {"Id", "Score", "Key"};
    // Names are matched exactly, including case, and unknown fields are ignored: "id=5" does not
    // count as Id.
    for (const FormField& f : *fields)
        for (int i = 0; i < 3; ++i)
            if (f.name == names[i]) {
                if (values[i])
                    return Answer(c, r, MHD_HTTP_BAD_REQUEST,
                                  std::string("the field ") + names[i] + " is given more than once");
                values[i] = &f.value;
            }
    // Stops at 2 because Key is optional; only Id and Score must be present.
    for (int i = 0; i < 2; ++i)
        if (!values[i])
            return Answer(c, r, MHD_HTTP_BAD_REQUEST, std::string("missing the field ") + names[i]);
    const auto name = CheckName(*values[0], reason);
    if (!name) return Answer(c, r, MHD_HTTP_BAD_REQUEST, reason);
    const auto score = CheckScore(*values[1], reason);
    if (!score) return Answer(c, r, MHD_HTTP_BAD_REQUEST, reason);
    std::optional<std::string> key;
    // An absent key skips the check and is stored as an empty string, while a key that is present
    // but invalid refuses the post.
    if (values[2] && !(key = CheckKey(*values[2], reason))) return Answer(c, r, MHD_HTTP_BAD_REQUEST, reason);

    r.post.name = *name;
    r.post.score = *score;
    r.post.key = key.value_or("");
    r.post.address = r.address;
    std::size_t waiting;
    {
        std::lock_guard lock(queueMutex_);
        if (stopping_) return Answer(c, r, MHD_HTTP_SERVICE_UNAVAILABLE, "the service is stopping");
        // Suspended before the writer can see it, so that its resume always follows.
        MHD_suspend_connection(c);
        r.waiting = true;
        r.queued = Request::Clock::now();
        queue_.emplace_back(c, &r);
        // Read while the lock is held. Once it is released the writer may resume the connection
        // and the request may be deleted, so nothing below touches c or r.
        waiting = queue_.size();
    }
    queueWake_.notify_one();
    if (options_.queued) options_.queued(waiting);
    // No answer is queued: Handle is called again after the resume and answers from
    // r.post.outcome.
    return 1;
}

// The only thread that calls AddBatch. Posts that arrive while one batch is being stored gather in
// the queue and share the next one, so a busy server needs fewer transactions.
void LeaderboardServer::Writer() {
    for (;;) {
        std::vector<std::pair<MHD_Connection*, Request*>> batch;
        {
            std::unique_lock lock(queueMutex_);
            queueWake_.wait(lock, [&] { return !queue_.empty() || stopping_; });
            // An empty queue after the wait means stopping_ is set. Posts still queued at a stop
            // are stored first, so the loop ends only when none is left.
            if (queue_.empty()) return;
            while (!queue_.empty() && batch.size() < kMaxBatch) {
                batch.push_back(queue_.front());
                queue_.pop_front();
            }
            // Raised before any connection is resumed, because Completed lowers it and could
            // otherwise run first.
            awaitingAnswer_ += static_cast<int>(batch.size());
        }
        const auto taken = Request::Clock::now();
        std::vector<PendingPost> posts;
        posts.reserve(batch.size());
        for (const auto& [c, r] : batch)
            posts.push_back(r->post);
        // Works on copies and writes each post's outcome into them; an empty string means success.
        // The copies go back into the requests below.
        const std::string failure = store_->AddBatch(posts);
        commits_.Transaction(posts.size(), Request::Clock::now() - taken, store_->LastCommit());
        if (!failure.empty()) Log(UtcNow() + " store failed: " + failure);
        if (failure.empty() && options_.afterStore) options_.afterStore();
        std::vector<ScoreRow> stored;
        // Duplicates, rate-limited and failed posts add no row to the table.
        for (const PendingPost& p : posts)
            if (p.outcome == PostOutcome::Stored) stored.push_back({p.name, p.score, p.id});
        // In the table before any of them is answered, so a client reads its own post.
        table_.Merge(stored);
        const auto resumed = Request::Clock::now();
        // The results must be in the request before its connection is resumed. From then on an
        // event loop may answer and delete it, so batch[i] is not used again.
        for (std::size_t i = 0; i < batch.size(); ++i) {
            batch[i].second->post = posts[i];
            batch[i].second->taken = taken;
            batch[i].second->resumed = resumed;
            MHD_resume_connection(batch[i].first);
        }
    }
}

// Runs once for a request however it ended, writes its log line, and is where the Request is
// freed.
void LeaderboardServer::Completed(MHD_Connection* c, Request* r, int termination) {
    if (!r) {
        // The library answered on its own (a malformed request, a head too large).
        Log(UtcNow() + " " + ClientAddress(c) + " - - refused by the HTTP layer");
        return;
    }
    std::string line = UtcNow() + " " + r->address + " " + r->method + " " + r->path + " " +
                       (r->status ? std::to_string(r->status) : "-") + " " + std::to_string(r->bytes);
    if (!r->reason.empty()) line += " (" + r->reason + ")";
    if (termination != MHD_REQUEST_TERMINATED_COMPLETED_OK) {
        // Indexed by the library's termination code. Entry 0 is normal completion, which never
        // gets here, and a code outside 0 to 5 is logged as "unknown".
        static const char* const kWhy[] = {"",           "failed",          "timed out", "server stopping",
                                           "read error", "client went away"};
        line += std::string(" [not completed: ") +
                (termination >= 0 && termination <= 5 ? kWhy[termination] : "unknown") + "]";
    }
    Log(line);
    // Only a completed answer starts the deadline for a next request; after other endings the
    // connection is not kept alive.
    if (termination == MHD_REQUEST_TERMINATED_COMPLETED_OK) guard_->AnswerSent(r->connection);
    // A waiting request that completes has been through the writer, so it was counted there. The
    // wake-up lets Stop finish as soon as the count reaches 0.
    if (r->waiting) {
        std::lock_guard lock(queueMutex_);
        --awaitingAnswer_;
        drained_.notify_all();
    }
    delete r;
}

}  // namespace LeaderboardService
