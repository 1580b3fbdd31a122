// orvi-devserver: the development stand-in for the Orvi service, on loopback only.
#include "app.h"
#include "classes.h"
#include "gated_server.h"
#include "totp.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <thread>

using namespace orvi::devserver;

namespace {

// Printed to stderr after each usage error and to stdout for --help. The port, host, WordNet
// folder, deadline, worker, hash-wait and audio-cache defaults it names are the Args initialisers
// below, so changing one means changing the other.
constexpr const char *kUsage = R"(usage:
  orvi-devserver --data DIR [--port N] [--host ADDR] [--demo] [--demo-words N] [--now TIME] [--wordnet DIR] [--log-requests]
                 [--request-deadline SECONDS] [--workers N] [--attempt-limits LIMITS]
                 [--hash-slots N] [--hash-wait SECONDS] [--audio-cache MB]
  orvi-devserver totp EMAIL --data DIR [--now TIME] [--uri]
  orvi-devserver pair-code --data DIR [--name NAME] [--now TIME]
  orvi-devserver class create|add-material|assign-words|add-test|archive|list ... (class --help)

  --port N        port on the loopback address; 0 (the default) picks a free one
  --host ADDR     a loopback address (127.0.0.1 by default, or ::1); others are refused
  --data DIR      folder for the database, the data key and cached audio (created if missing)
  --demo          create the demo learners and their words unless they exist
  --demo-words N  with --demo: give demo@orvi.test at least N words, the extra ones older
  --now TIME      pin the clock (epoch seconds or ISO 8601); also ORVI_DEVSERVER_NOW
  --wordnet DIR   WordNet database folder (default /usr/share/wordnet)
  --log-requests  log method, path and status of each request to stderr
  --request-deadline SECONDS  time a client has to send a whole request (default 10)
  --workers N     requests served at once (default 32)
  --attempt-limits LIMITS  allowed per window, e.g. sign-in=10/600,pair=5/60 (the defaults):
                  wrong passwords and second-factor codes per account (sign-in), wrong pairing
                  codes per account (pair), and per address of origin: wrong passwords and
                  codes (sign-in-from=30/60), accounts asked for (register-from=20/60), wrong
                  pairing codes (pair-from=30/60); windows in seconds
  --hash-slots N  password hashes run at once (default twice the cores)
  --hash-wait SECONDS  how long a sign-in waits for a hash slot before 503 (default 1)
  --audio-cache MB  spoken words kept on disk (default 64); the least recently used go first
)";

// Every option of every command is parsed into this one struct, and each command reads only the
// fields it needs, so an option given to a command that has no use for it is accepted and ignored.
struct Args {
    // Replaced only when the first argument does not begin with '-'.
    std::string command = "serve";
    // Only the first bare argument is kept here; a second one is reported as unknown.
    std::string positional;
    std::string data;
    std::string host = "127.0.0.1";
    int port = 0;
    bool demo = false;
    int demoWords = 0;
    bool uri = false;
    bool logRequests = false;
    std::string now;
    std::string wordnet = "/usr/share/wordnet";
    std::string name = "Orvi board";
    // Used by the speak command, together with text: the WAV file to write.
    std::string out;
    // Every argument after "--", joined with single spaces.
    std::string text;
    double requestDeadline = 10;
    int workers = 32;
    AttemptLimits attemptLimits;
    // hardware_concurrency may report 0, so at least one core is assumed: 8 cores give 16 slots,
    // an unknown count gives 2.
    int hashSlots = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()) * 2);
    double hashWait = 1;
    double audioCacheMb = 64;
};

// Exit status 2 marks a bad invocation; failures at run time return 1.
[[noreturn]] void usageError(const std::string &msg) {
    std::fprintf(stderr, "orvi-devserver: %s\n%s", msg.c_str(), kUsage);
    std::exit(2);
}

// The empty check is needed because strtod leaves end at the terminator for "", which would
// otherwise read as 0. Writing !(s >= min) also refuses NaN, since every comparison with NaN is
// false. The upper bound is one hour.
double secondsValue(const char *opt, const std::string &v, double min) {
    char *end = nullptr;
    const double s = std::strtod(v.c_str(), &end);
    if (v.empty() || *end || !(s >= min) || s > 3600) usageError(std::string(opt) + " takes seconds");
    return s;
}

// Accepts 0.01 to 1,048,576 megabytes; NaN is refused the same way as in secondsValue.
double megabytesValue(const char *opt, const std::string &v) {
    char *end = nullptr;
    const double mb = std::strtod(v.c_str(), &end);
    if (v.empty() || *end || !(mb >= 0.01) || mb > 1024 * 1024)
        usageError(std::string(opt) + " takes megabytes");
    return mb;
}

// The range is checked on the long before it is narrowed, and both callers' maximums fit in an
// int.
int countValue(const char *opt, const std::string &v, long min, long max) {
    char *end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    if (v.empty() || *end || n < min || n > max)
        usageError(std::string(opt) + " takes " + std::to_string(min) + " to " + std::to_string(max));
    return static_cast<int>(n);
}

// "sign-in=10/600,pair=5/60": any of the names below; the rest keep their defaults.
AttemptLimits parseAttemptLimits(const std::string &text, AttemptLimits limits) {
    // The loop runs while pos <= size, so the item after the last comma is read too; an empty text
    // or a trailing comma gives an empty item, which has no '=' and is a usage error. For
    // "sign-in=10/600,pair=5/60", the first comma is at 14, so the item is "sign-in=10/600", with
    // eq at 7 and slash at 10, giving count "10" and window "600".
    size_t pos = 0;
    while (pos <= text.size()) {
        const size_t comma = std::min(text.find(',', pos), text.size());
        const std::string item = text.substr(pos, comma - pos);
        const size_t eq = item.find('='), slash = item.find('/');
        // Slash before eq, as in "a/1=2", is refused. The count may be 1 to 1,000,000 and the
        // window 1 to 100,000,000 seconds; a name given twice keeps its last value.
        if (eq == std::string::npos || slash == std::string::npos || slash < eq)
            usageError("--attempt-limits takes NAME=COUNT/SECONDS,...");
        const std::string name = item.substr(0, eq);
        AttemptLimit limit{countValue("--attempt-limits", item.substr(eq + 1, slash - eq - 1), 1, 1000000),
                           countValue("--attempt-limits", item.substr(slash + 1), 1, 100000000)};
        if (name == "sign-in")
            limits.signIn = limit;
        else if (name == "pair")
            limits.pair = limit;
        else if (name == "sign-in-from")
            limits.signInFrom = limit;
        else if (name == "register-from")
            limits.registerFrom = limit;
        else if (name == "pair-from" || name == "pair-all") // its older name
            limits.pairFrom = limit;
        else
            usageError(
                "--attempt-limits knows sign-in, pair, sign-in-from, register-from and pair-from, not " +
                name);
        pos = comma + 1;
    }
    return limits;
}

// Only argv[1] can be the command. The value lambda moves i past the option's value, so the loop's
// ++i then lands on the next option.
Args parseArgs(int argc, char **argv) {
    Args a;
    int i = 1;
    if (i < argc && argv[i][0] != '-') a.command = argv[i++];
    const auto value = [&](const char *opt) -> std::string {
        if (i + 1 >= argc) usageError(std::string(opt) + " needs a value");
        return argv[++i];
    };
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--data")
            a.data = value("--data");
        else if (arg == "--host")
            a.host = value("--host");
        else if (arg == "--port") {
            const std::string v = value("--port");
            char *end = nullptr;
            // An empty --port value passes this check as 0 because strtol leaves end at the
            // terminator.
            const long p = std::strtol(v.c_str(), &end, 10);
            if (*end || p < 0 || p > 65535) usageError("--port takes 0 to 65535");
            a.port = static_cast<int>(p);
        } else if (arg == "--demo")
            a.demo = true;
        else if (arg == "--demo-words")
            a.demoWords = countValue("--demo-words", value("--demo-words"), 0, 100000);
        else if (arg == "--uri")
            a.uri = true;
        else if (arg == "--log-requests")
            a.logRequests = true;
        else if (arg == "--now")
            a.now = value("--now");
        else if (arg == "--wordnet")
            a.wordnet = value("--wordnet");
        else if (arg == "--request-deadline")
            a.requestDeadline = secondsValue("--request-deadline", value("--request-deadline"), 0.01);
        else if (arg == "--workers")
            a.workers = countValue("--workers", value("--workers"), 1, 1024);
        else if (arg == "--attempt-limits")
            a.attemptLimits = parseAttemptLimits(value("--attempt-limits"), a.attemptLimits);
        else if (arg == "--hash-slots")
            a.hashSlots = countValue("--hash-slots", value("--hash-slots"), 1, 1024);
        else if (arg == "--hash-wait")
            a.hashWait = secondsValue("--hash-wait", value("--hash-wait"), 0);
        else if (arg == "--audio-cache")
            a.audioCacheMb = megabytesValue("--audio-cache", value("--audio-cache"));
        else if (arg == "--name")
            a.name = value("--name");
        else if (arg == "--out")
            a.out = value("--out");
        else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (arg == "--") {
            // Everything after "--" is text, even arguments that look like options, and this loop
            // ends the parsing because i reaches argc.
            for (++i; i < argc; ++i)
                a.text += (a.text.empty() ? "" : " ") + std::string(argv[i]);
        } else if (arg[0] != '-' && a.positional.empty())
            a.positional = arg;
        else
            usageError("unknown argument " + arg);
    }
    return a;
}

// limit is the descriptor count the process may use; wanted is the count below which serve prints
// a warning.
struct DescriptorBudget {
    rlim_t limit = 0;
    rlim_t wanted = 0;
};

// The soft limit is often 1,024 while the hard one is far higher; connections that only wait
// would otherwise take every descriptor there is.
DescriptorBudget raiseDescriptorLimit() {
    constexpr rlim_t kWanted = 4096;
    rlimit r{};
    // When the limit cannot be read, 1,024 is assumed.
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0) return {1024, kWanted};
    // The soft limit is raised to the hard one; if setrlimit fails, the old soft limit is kept.
    if (r.rlim_cur != r.rlim_max) {
        rlimit raised = r;
        raised.rlim_cur = r.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) r = raised;
    }
    // An unlimited hard limit is counted as 65,536 (4,096 × 16), so the arithmetic in
    // waitingWithin stays finite.
    return {r.rlim_cur == RLIM_INFINITY ? kWanted * 16 : r.rlim_cur, kWanted};
}

// Waiting connections leave a reserve: the database and its journals, cached audio being
// written, the workers' connections and new connections being accepted (one that is only
// waiting makes room for those by closing).
size_t waitingWithin(rlim_t limit, const ConnectionLimits &limits) {
    // With 32 workers and 4 bulk workers the reserve is 100, so a limit of 1,024 leaves 924
    // waiting connections, further capped by maxWaiting. A limit no larger than the reserve plus
    // 16 still allows 16.
    const rlim_t reserve = 64 + static_cast<rlim_t>(limits.workers + limits.bulkWorkers);
    const rlim_t room = limit > reserve + 16 ? limit - reserve : 16;
    return static_cast<size_t>(std::min<rlim_t>(room, limits.maxWaiting));
}

// The exception is rethrown so it can be told apart by type: StorageFull or an ENOSPC system_error
// answers at once. Any other error falls through to the free-space check.
bool noSpaceLeft(const std::string &dir, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const StorageFull &) {
        return true;
    } catch (const std::system_error &e) {
        if (e.code() == std::errc::no_space_on_device) return true;
    } catch (...) {
    }
    struct statvfs fs {};
    std::error_code ec;
    // Climbs to the nearest folder that exists; the root is its own parent, which ends the loop
    // there.
    std::filesystem::path at = std::filesystem::absolute(dir, ec);
    // The folder may be what could not be made.
    while (!at.empty() && !std::filesystem::exists(at, ec) && at != at.parent_path())
        at = at.parent_path();
    // If the free space cannot be read, the error is not reported as a full disk.
    if (::statvfs(at.c_str(), &fs) != 0) return false;
    // Less than a database page or two: nothing of a first start fits.
    return static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < 64 * 1024;
}

// Accepts the name "localhost" as well as literal loopback addresses.
bool isLoopback(const std::string &host) {
    return host == "localhost" || isLoopbackAddress(host);
}

Config makeConfig(const Args &a, const char *argv0) {
    // Each command that needs the folder calls this first, so none of them runs without --data.
    if (a.data.empty()) usageError("--data DIR is required");
    Config cfg;
    cfg.dataDir = std::filesystem::absolute(a.data).lexically_normal();
    // A path ending in a separator normalises to one with an empty file name: "/x/data/" becomes
    // "/x/data".
    if (!cfg.dataDir.has_filename()) cfg.dataDir = cfg.dataDir.parent_path();
    std::error_code ec;
    // A failure here is not reported on its own; the mkdir below then fails and reports it.
    std::filesystem::create_directories(cfg.dataDir.parent_path(), ec);
    // Only a folder made here is made private: an existing one keeps the mode its owner chose.
    if (::mkdir(cfg.dataDir.c_str(), 0700) == 0) {
        ::chmod(cfg.dataDir.c_str(), 0700); // whatever the umask
    } else if (const int err = errno; err != EEXIST || !std::filesystem::is_directory(cfg.dataDir, ec)) {
        std::fprintf(stderr, "orvi-devserver: cannot create %s: %s\n", cfg.dataDir.c_str(),
                     std::strerror(err == EEXIST ? ENOTDIR : err));
        std::exit(1);
    }
    cfg.wordnetDir = a.wordnet;
    cfg.logRequests = a.logRequests;
    cfg.attemptLimits = a.attemptLimits;
    cfg.hashSlots = a.hashSlots;
    // Whole milliseconds, truncated: a value of 0.0015 seconds gives 1 ms.
    cfg.hashWait = std::chrono::milliseconds(static_cast<std::int64_t>(a.hashWait * 1000));
    // 64 MB gives 67,108,864 bytes.
    cfg.audioCacheBytes = static_cast<std::uint64_t>(a.audioCacheMb * 1024 * 1024);
    // /proc/self/exe names the running binary even when it was started through a relative path or
    // a link; if that fails, argv0 is resolved against the current folder.
    cfg.executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) cfg.executable = std::filesystem::absolute(argv0);
    // --now wins over ORVI_DEVSERVER_NOW; a time that cannot be parsed is a usage error.
    std::string now = a.now;
    if (now.empty())
        if (const char *env = std::getenv("ORVI_DEVSERVER_NOW")) now = env;
    if (!now.empty()) {
        const auto t = parseTime(now);
        if (!t) usageError("cannot read the time " + now);
        cfg.clock = Clock(*t);
    }
    return cfg;
}

int serve(const Args &a, const char *argv0) {
    // The host is checked before anything is created or bound.
    if (!isLoopback(a.host)) {
        std::fprintf(stderr,
                     "orvi-devserver: refusing to listen on %s: only loopback addresses are allowed\n",
                     a.host.c_str());
        return 2;
    }
    // Signals are taken by one thread with sigwait, so stopping runs as ordinary code; every
    // thread started from here on inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // With SIGPIPE ignored, writing to a connection the client has closed returns an error instead
    // of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    Config cfg = makeConfig(a, argv0);
    App app(cfg);
    // The demo data is in place before the server binds, so the first request already sees it.
    if (a.demo) app.seedDemo(a.demoWords);

    ConnectionLimits limits;
    limits.requestDeadline = std::chrono::milliseconds(static_cast<std::int64_t>(a.requestDeadline * 1000));
    limits.workers = a.workers;
    const DescriptorBudget fds = raiseDescriptorLimit();
    // The waiting limit is computed only after the descriptor limit has been raised.
    limits.maxWaiting = waitingWithin(fds.limit, limits);
    // A warning is printed only when the limit stays under 4,096 descriptors.
    if (fds.limit < fds.wanted)
        std::fprintf(stderr,
                     "orvi-devserver: %llu file descriptors (the hard limit); %zu connections wait at most\n",
                     static_cast<unsigned long long>(fds.limit), limits.maxWaiting);
    GatedServer svr(limits);
    // Headers and body go out in separate writes; without this, Nagle and delayed ACKs add
    // 40 ms to every answer.
    svr.set_tcp_nodelay(true);
    app.install(svr);

    // A port of 0 asks the library for a free port and uses the port it returns; a fixed port
    // becomes -1 if binding fails.
    const int port =
        a.port == 0 ? svr.bind_to_any_port(a.host) : (svr.bind_to_port(a.host, a.port) ? a.port : -1);
    if (port <= 0) {
        std::fprintf(stderr, "orvi-devserver: cannot listen on %s port %d\n", a.host.c_str(), a.port);
        return 1;
    }
    const std::string hostPart = a.host.find(':') != std::string::npos ? "[" + a.host + "]" : a.host;
    const std::string base = "http://" + hostPart + ":" + std::to_string(port) + "/v1";
    app.setBaseUrl(base);

    std::atomic<bool> listenDone{false};
    std::thread signalThread([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        // When woken by the pthread_kill below after listening has ended, the thread leaves
        // without calling stop().
        if (listenDone) return;
        // stop() does nothing until the accept loop runs; a signal can arrive just before it.
        while (!svr.is_running() && !listenDone)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        svr.stop();
    });

    std::printf("orvi-devserver listening on %s\n", base.c_str());
    std::fflush(stdout);
    // Blocks until stop() ends the accept loop or listening fails.
    const bool ok = svr.listen_after_bind();
    svr.finish();
    listenDone = true;
    // SIGTERM is in the blocked set, so sigwait takes it instead of the default action ending the
    // process.
    pthread_kill(signalThread.native_handle(), SIGTERM); // wakes it if no signal came
    signalThread.join();
    std::fprintf(stderr, "orvi-devserver: stopped\n");
    return ok ? 0 : 1;
}

int totp(const Args &a, const char *argv0) {
    if (a.positional.empty()) usageError("totp needs the account's email");
    Config cfg = makeConfig(a, argv0);
    cfg.languageData = false;
    App app(cfg);
    // The lease is held until totp returns, for both lookups below.
    auto lease = app.db().acquire();
    const auto user = app.userByEmail(*lease, a.positional);
    if (!user) {
        std::fprintf(stderr, "orvi-devserver: no account %s\n", a.positional.c_str());
        return 1;
    }
    const auto secret = app.totpSecret(*lease, *user);
    if (!secret) {
        std::fprintf(stderr, "orvi-devserver: %s has no second factor\n", a.positional.c_str());
        return 1;
    }
    // --uri prints an otpauth URI with the secret in Base32, for an authenticator app; otherwise
    // it prints the current code at the app's clock, which --now can pin.
    if (a.uri)
        std::printf("otpauth://totp/Orvi:%s?secret=%s&issuer=Orvi&digits=6&period=30\n", a.positional.c_str(),
                    base32(*secret).c_str());
    else
        std::printf("%s\n", totpAt(*secret, app.clock().now()).c_str());
    return 0;
}

int pairCode(const Args &a, const char *argv0) {
    Config cfg = makeConfig(a, argv0);
    cfg.languageData = false;
    App app(cfg);
    // Only the code goes to stdout, so a script can capture it while the note goes to stderr.
    std::printf("%s\n", app.issuePairCode(a.name).c_str());
    std::fprintf(stderr, "orvi-devserver: pairing code for \"%s\", valid for 10 minutes\n", a.name.c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    // The teacher's sub-commands read their own options.
    if (argc > 1 && std::strcmp(argv[1], "class") == 0) return runClassCommand(argc, argv);
    const Args a = parseArgs(argc, argv);
    try {
        // speak needs neither the crypto setup nor --data; it fails with 1 when --out is missing
        // or synthesis fails.
        if (a.command == "speak") return a.out.empty() || !synthesizeWav(a.text, a.out) ? 1 : 0;
        initCrypto();
        if (a.command == "serve") return serve(a, argv[0]);
        if (a.command == "totp") return totp(a, argv[0]);
        if (a.command == "pair-code") return pairCode(a, argv[0]);
        // usageError exits, so no return is needed after it.
        usageError("unknown command " + a.command);
    } catch (const std::exception &e) {
        // What a full disk looks like from inside (a short write, "disk I/O error") does not
        // say so; the folder's free space does.
        if (!a.data.empty() && noSpaceLeft(a.data, std::current_exception()))
            std::fprintf(stderr, "orvi-devserver: no space left on the disk that holds %s (%s)\n",
                         a.data.c_str(), e.what());
        else
            std::fprintf(stderr, "orvi-devserver: %s\n", e.what());
        return 1;
    }
}
