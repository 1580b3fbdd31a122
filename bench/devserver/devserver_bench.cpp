// Requests per second and latency percentiles of the development service for the two calls
// the client makes most: the 200-word list and a review grade. Starts its own service on a
// free loopback port with a fresh data folder; every loop is bounded in count and time.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Declared here so posix_spawn can hand the benchmark's own environment to the service it starts.
extern char **environ;

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// The spawned service: the pid is used at the end for SIGTERM and waitpid, and the port is parsed
// from the service's first line of standard output.
struct Service {
    pid_t pid = -1;
    int port = 0;
};

// Starts the binary with "--port 0 --data <dir>" and its stdout sent into a pipe, then reads that
// pipe up to the first newline. The port is the number after the last colon of that line, so a
// line ending in ":43517" gives 43517. A failed pipe, a failed spawn, or a line with no colon or
// no positive number ends the whole benchmark with exit code 1.
Service startService(const std::string &binary, const std::string &dataDir) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // The child must not keep the read end of the pipe open.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string bin = binary, a1 = "--port", a2 = "0", a3 = "--data", a4 = dataDir;
    char *argv[] = {bin.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};
    Service s;
    if (posix_spawn(&s.pid, bin.c_str(), &actions, nullptr, argv, environ) != 0) std::exit(1);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that a service that exits before writing a newline gives
    // EOF, ending the read loop instead of blocking it forever.
    close(fds[1]);
    std::string out;
    char c;
    // The address line says the socket is listening.
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        out += c;
    close(fds[0]);
    const auto colon = out.rfind(':');
    s.port = colon == std::string::npos ? 0 : std::atoi(out.c_str() + colon + 1);
    if (s.port <= 0) {
        std::fprintf(stderr, "the service did not start: %s\n", out.c_str());
        std::exit(1);
    }
    return s;
}

// Results of one load run. requests counts every timed request, failed ones included, and
// latenciesMs holds one entry per request from all threads.
struct Figures {
    size_t requests = 0;
    size_t failures = 0;
    double seconds = 0;
    std::vector<double> latenciesMs;
};

// Takes its vector by value, so sorting leaves the caller's data alone. The index is
// floor(p/100·n), clamped to n−1: with 5000 values, p99 picks index 4950 and p100 picks 5000,
// which is clamped to 4999, the maximum. An empty vector gives 0.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p / 100.0 * static_cast<double>(v.size())));
    return v[i];
}

// Runs `total` requests over `connections` keep-alive connections, at most `limit` long.
template <typename F> Figures load(int port, int connections, size_t total, F request) {
    // Shared ticket counter: each thread claims the next index with next++, so each index below
    // total goes to exactly one thread and is passed to the request callback.
    std::atomic<size_t> next{0};
    // Each thread writes only its own vector, so no lock is needed; the vectors are merged only
    // after every thread has joined.
    std::vector<std::vector<double>> perThread(static_cast<size_t>(connections));
    std::atomic<size_t> failures{0};
    // A fixed 60-second cap. It is checked before each request, so a request already started still
    // finishes.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < connections; ++t) {
        threads.emplace_back([&, t] {
            httplib::Client cli("127.0.0.1", port);
            cli.set_keep_alive(true);
            cli.set_tcp_nodelay(true);
            for (size_t i = next++; i < total && Clock::now() < deadline; i = next++) {
                const auto t0 = Clock::now();
                if (!request(cli, i)) ++failures;
                // Failed requests are timed and stored too, so the percentiles include them.
                perThread[static_cast<size_t>(t)].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            }
        });
    }
    for (auto &th : threads)
        th.join();
    Figures f;
    // Measured after the joins, so it includes thread start and connection setup.
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (auto &v : perThread)
        f.latenciesMs.insert(f.latenciesMs.end(), v.begin(), v.end());
    // The count can be below total when the deadline stopped the threads early.
    f.requests = f.latenciesMs.size();
    f.failures = failures;
    return f;
}

// Requests per second is requests / seconds. The temporary failure string lives until the end of
// the full printf expression, so its c_str stays valid for the call.
void print(const char *name, int connections, const Figures &f) {
    std::printf(
        "%-22s %6zu requests, %d connections: %8.0f req/s, p50 %6.2f ms, p99 %6.2f ms, max %6.2f ms%s\n",
        name, f.requests, connections, static_cast<double>(f.requests) / f.seconds,
        percentile(f.latenciesMs, 50), percentile(f.latenciesMs, 99), percentile(f.latenciesMs, 100),
        f.failures ? (" (" + std::to_string(f.failures) + " failed)").c_str() : "");
}

} // namespace

int main(int argc, char **argv) {
    size_t requests = 5000;
    int connections = 4;
    std::string binary = ORVI_DEVSERVER_BIN; // another build, for a comparison
    // Arguments are read as flag/value pairs. An unknown flag is skipped together with its value,
    // and a last flag with no value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--binary")
            binary = argv[i + 1];
        else if (a == "--requests")
            requests = std::strtoul(argv[i + 1], nullptr, 10);
        else if (a == "--connections")
            connections = std::atoi(argv[i + 1]);
    }
    // Bounds the inputs: "--requests 0" or a non-number (strtoul gives 0) becomes 1, and
    // "--connections 64" becomes 16.
    requests = std::clamp<size_t>(requests, 1, 200000);
    connections = std::clamp(connections, 1, 16);

    char tmpl[] = "/tmp/orvi-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const Service svc = startService(binary, dir);
    httplib::Client setup("127.0.0.1", svc.port);
    const auto reg = setup.Post("/v1/auth/register", R"({"email":"bench@orvi.test","password":"bench-pass"})",
                                "application/json");
    if (!reg || reg->status != 201) return 1;
    const std::string token = Json::parse(reg->body)["accessToken"];
    const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
    // Saves 200 distinct words, word0 to word199, so the list call and the review loop both work
    // on exactly 200 items.
    for (int i = 0; i < 200; ++i) {
        const Json body = {{"term", "word" + std::to_string(i)},
                           {"meaningVi", "nghĩa " + std::to_string(i)},
                           {"ipa", "/wɜːd/"},
                           {"sourceType", "manual"}};
        auto r = setup.Post("/v1/vocab", auth, body.dump(), "application/json");
        if (!r || r->status != 201) {
            std::fprintf(stderr, "setup failed: saving a word gave %d\n", r ? r->status : 0);
            return 1;
        }
    }
    const auto due = setup.Get("/v1/srs/due?limit=200", auth);
    std::vector<std::string> cards;
    const Json dueCards = Json::parse(due->body);
    for (const auto &c : dueCards["cards"])
        cards.push_back(c["id"]);
    // Every newly saved word must come back as a due card. Otherwise the review loop would be
    // aimed at the wrong set of cards.
    if (cards.size() != 200) {
        std::fprintf(stderr, "setup failed: %zu due cards\n", cards.size());
        return 1;
    }

    const Figures vocab = load(svc.port, connections, requests, [&](httplib::Client &cli, size_t) {
        auto r = cli.Get("/v1/vocab?limit=200", auth);
        // A success needs status 200 and a body over 10,000 bytes (about 50 per word), so a short
        // or empty list does not count as a success.
        return r && r->status == 200 && r->body.size() > 200 * 50;
    });
    const Figures review = load(svc.port, connections, requests, [&](httplib::Client &cli, size_t i) {
        // Cycles through the 200 cards by i % 200. Every fourth request (i = 0, 4, 8, …) grades
        // "forgot" and the rest grade "ok".
        const std::string path = "/v1/srs/" + cards[i % cards.size()] + "/review";
        auto r = cli.Post(path.c_str(), auth, i % 4 == 0 ? R"({"grade":"forgot"})" : R"({"grade":"ok"})",
                          "application/json");
        return r && r->status == 200;
    });
    print("GET /vocab (200 words)", connections, vocab);
    print("POST /srs/{id}/review", connections, review);

    // SIGTERM, then waitpid to reap the child. The data folder is removed with an error_code, so a
    // failed removal does not throw.
    kill(svc.pid, SIGTERM);
    int status = 0;
    waitpid(svc.pid, &status, 0);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return vocab.failures + review.failures == 0 ? 0 : 1;
}
