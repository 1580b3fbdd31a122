/*
 * Runs SAPI's in-process recogniser on one dedicated thread, where COM is initialised as
 * multithreaded. Each public call posts a Command to a locked queue and blocks on that command's
 * promise, so open, listen and cancel return only after the thread has handled them. While idle
 * the thread sleeps until a command arrives. While listening, it checks the queue about every
 * millisecond and pumps SAPI's events, then tests a Deadline. Every listening ends through end,
 * which releases the grammar and gives the callback its last events.
 */
#include "speech_win.h"

#include <windows.h>

#include <objbase.h>
#include <sapi.h>

#include <chrono>
#include <condition_variable>
#include <cwctype>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace orvi::speechwin {

namespace {

// Not in every SDK's headers: the interest flags of an event, and "the whole phrase".
constexpr ULONGLONG kReserved = (1ULL << SPEI_RESERVED1) | (1ULL << SPEI_RESERVED2);
// Each wanted event sets bit 1 << id of the mask, and the two reserved bits are always included.
constexpr ULONGLONG interest(SPEVENTENUM e) {
    return (1ULL << e) | kReserved;
}
constexpr ULONG kWholePhrase = ULONG(-1);

long long nowMs() {
    using namespace std::chrono;
    // The steady clock is used so that a change of the wall clock cannot shorten or stretch a
    // listening.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The pointer is nulled after release, so calling this again, as closeEngine does after a partial
// open, does nothing.
template <typename T> void release(T *&p) {
    if (p) p->Release();
    p = nullptr;
}

std::wstring resultText(ISpRecoResult *result) {
    if (!result) return {};
    LPWSTR text = nullptr;
    std::wstring out;
    // GetText allocates the string with the COM allocator; it is freed whether or not the call
    // succeeded, and CoTaskMemFree ignores null.
    if (SUCCEEDED(result->GetText(kWholePhrase, kWholePhrase, TRUE, &text, nullptr)) && text) out = text;
    CoTaskMemFree(text);
    return out;
}

// What an event holds is ours to free.
void freeEvent(SPEVENT &ev) {
    if (ev.elParamType == SPET_LPARAM_IS_OBJECT && ev.lParam)
        reinterpret_cast<IUnknown *>(ev.lParam)->Release();
    else if ((ev.elParamType == SPET_LPARAM_IS_POINTER || ev.elParamType == SPET_LPARAM_IS_STRING) &&
             ev.lParam)
        CoTaskMemFree(reinterpret_cast<void *>(ev.lParam));
    // Zeroing lParam lets the same SPEVENT be refilled by the next GetEvents without freeing
    // anything twice.
    ev.lParam = 0;
}

} // namespace

// Each run of letters, digits and apostrophes becomes one lower-case word, so "Don't stop-now"
// gives "don't", "stop", "now".
std::vector<std::wstring> grammarWords(const std::wstring &text) {
    std::vector<std::wstring> words;
    std::wstring word;
    for (wchar_t c : text) {
        if (std::iswalnum(c) || c == L'\'') {
            word += wchar_t(std::towlower(c));
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

struct Recognizer::Impl {
    // A Command is shared between the posting thread, which waits on done, and the worker, which
    // fulfils it.
    struct Command {
        enum Kind { Open, Listen, Cancel, Quit } kind;
        Options options;
        Callback callback;
        std::promise<bool> done;
    };

    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Command>> queue;

    // Used only on the thread.
    ISpRecognizer *recognizer = nullptr;
    ISpRecoContext *context = nullptr;
    ISpRecoGrammar *grammar = nullptr;
    HANDLE notify = nullptr;
    bool listening = false;
    bool inSound = false;
    Options options;
    Callback callback;
    Deadline deadline{8000, 3000};

    Impl() {
        // The thread starts in the body, after every member is built, because run uses them at
        // once.
        thread = std::thread([this] { run(); });
    }
    ~Impl() {
        // Quit ends any listening; the join then waits for closeEngine and CoUninitialize, so no
        // callback runs after destruction.
        post(Command::Quit);
        thread.join();
    }

    std::future<bool> post(Command::Kind kind, Options o = {}, Callback cb = {}) {
        auto c = std::make_shared<Command>();
        c->kind = kind;
        c->options = std::move(o);
        c->callback = std::move(cb);
        std::future<bool> f = c->done.get_future();
        {
            std::lock_guard lock(mutex);
            queue.push_back(c);
        }
        wake.notify_one();
        return f;
    }

    void run() {
        const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        for (bool quit = false; !quit;) {
            std::shared_ptr<Command> c;
            {
                std::unique_lock lock(mutex);
                // While listening, the wait lasts at most 1 ms so that pump keeps running;
                // otherwise the thread sleeps until a command is queued.
                if (listening)
                    wake.wait_for(lock, std::chrono::milliseconds(1), [&] { return !queue.empty(); });
                else
                    wake.wait(lock, [&] { return !queue.empty(); });
                // wait_for can time out with the queue still empty, leaving c null.
                if (!queue.empty()) {
                    c = queue.front();
                    queue.pop_front();
                }
            }
            if (c) {
                switch (c->kind) {
                case Command::Open:
                    // Open fails when COM could not be initialised on this thread.
                    c->done.set_value(com && openEngine());
                    break;
                case Command::Listen:
                    c->done.set_value(start(c->options, std::move(c->callback)));
                    break;
                case Command::Cancel:
                    end(Event::NotListening, {});
                    c->done.set_value(true);
                    break;
                case Command::Quit:
                    end(Event::NotListening, {});
                    c->done.set_value(true);
                    quit = true;
                    break;
                }
            }
            // pump also runs straight after the Listen that started the session.
            if (listening) pump();
        }
        closeEngine();
        if (com) CoUninitialize();
    }

    bool openEngine() {
        // A second open after success does nothing.
        if (context) return true;
        ISpAudio *audio = nullptr;
        bool ok = SUCCEEDED(CoCreateInstance(CLSID_SpInprocRecognizer, nullptr, CLSCTX_ALL, IID_ISpRecognizer,
                                             reinterpret_cast<void **>(&recognizer))) &&
                  SUCCEEDED(CoCreateInstance(CLSID_SpMMAudioIn, nullptr, CLSCTX_ALL, IID_ISpAudio,
                                             reinterpret_cast<void **>(&audio))) &&
                  SUCCEEDED(recognizer->SetInput(audio, TRUE)) &&
                  SUCCEEDED(recognizer->CreateRecoContext(&context)) &&
                  SUCCEEDED(context->SetNotifyWin32Event());
        // The local reference to the audio input is dropped on both paths, whether or not SetInput
        // took it.
        release(audio);
        if (ok) {
            const ULONGLONG events = interest(SPEI_RECOGNITION) | interest(SPEI_FALSE_RECOGNITION) |
                                     interest(SPEI_HYPOTHESIS) | interest(SPEI_SOUND_START) |
                                     interest(SPEI_SOUND_END);
            // The same mask is passed for the events wanted and the events queued, so every wanted
            // event can be fetched with GetEvents.
            ok = SUCCEEDED(context->SetInterest(events, events));
            notify = context->GetNotifyEventHandle();
        }
        // Any failure releases whatever was created and leaves context null, so the next open
        // starts from scratch.
        if (!ok || !notify) {
            closeEngine();
            return false;
        }
        return true;
    }

    void closeEngine() {
        release(grammar);
        release(context);
        release(recognizer);
        notify = nullptr;
    }

    bool start(const Options &o, Callback cb) {
        // A listening already running gets its NotListening before the new one is set up.
        end(Event::NotListening, {});
        // The engine is opened on demand; when that fails, the new callback still gets Error
        // followed by NotListening, as the header promises.
        if (!context && !openEngine()) {
            if (cb) {
                cb(Event::Error, L"no recogniser");
                cb(Event::NotListening, {});
            }
            return false;
        }
        // A fresh grammar is made for each listening and released in end or on failure.
        bool ok = SUCCEEDED(context->CreateGrammar(1, &grammar));
        if (ok && o.words.empty()) {
            ok = SUCCEEDED(grammar->LoadDictation(nullptr, SPLO_STATIC)) &&
                 SUCCEEDED(grammar->SetDictationState(SPRS_ACTIVE));
        } else if (ok) {
            SPSTATEHANDLE rule = nullptr;
            // Each phrase is a separate transition from the rule's start to its end (the null
            // state), so the rule accepts exactly one phrase.
            ok = SUCCEEDED(grammar->GetRule(L"target", 0, SPRAF_TopLevel | SPRAF_Active, TRUE, &rule));
            for (const std::wstring &w : o.words)
                ok = ok && SUCCEEDED(grammar->AddWordTransition(rule, nullptr, w.c_str(), L" ", SPWT_LEXICAL,
                                                                1.0f, nullptr));
            ok = ok && SUCCEEDED(grammar->Commit(0)) &&
                 SUCCEEDED(grammar->SetRuleState(nullptr, nullptr, SPRS_ACTIVE));
        }
        if (!ok) {
            release(grammar);
            if (cb) {
                cb(Event::Error, L"grammar");
                cb(Event::NotListening, {});
            }
            return false;
        }
        options = o;
        callback = std::move(cb);
        // A lastSoundMs of -1 makes the pause count from the start until a sound is heard.
        deadline = Deadline{o.listenForMs, o.pauseForMs, nowMs(), -1};
        inSound = false;
        listening = true;
        // Listening is reported only once the grammar is active and every field is set.
        callback(Event::Listening, {});
        return true;
    }

    // Ends the running listening with its last event.
    void end(Event last, const std::wstring &text) {
        // Only the first end of a listening reports anything; later calls return here.
        if (!listening) return;
        listening = false;
        release(grammar);
        // The callback is taken out and listening is already false, so an end reached again from
        // inside the callback returns at once.
        Callback cb = std::move(callback);
        callback = {};
        if (!cb) return;
        if (last == Event::Final) {
            cb(Event::Final, text);
        } else if (last == Event::Error) {
            cb(Event::Error, text);
            cb(Event::NotListening, {});
        } else {
            cb(Event::NotListening, {});
        }
    }

    void pump() {
        // The 50 ms wait keeps commands and the clock checked at least that often while listening,
        // even when SAPI is quiet.
        WaitForSingleObject(notify, 50); // events, or the clock's turn to be checked
        {
            SPEVENT ev{};
            ULONG fetched = 0;
            // The loop stops as soon as a result has ended the listening.
            while (listening && context->GetEvents(1, &ev, &fetched) == S_OK && fetched == 1) {
                const long long now = nowMs();
                // The result object belongs to the event and stays valid only until freeEvent.
                auto *result = ev.elParamType == SPET_LPARAM_IS_OBJECT
                                   ? reinterpret_cast<ISpRecoResult *>(ev.lParam)
                                   : nullptr;
                switch (ev.eEventId) {
                case SPEI_SOUND_START:
                    inSound = true;
                    // Both the start and the end of a sound restart the pause clock.
                    deadline.lastSoundMs = now;
                    break;
                case SPEI_SOUND_END:
                    inSound = false;
                    deadline.lastSoundMs = now;
                    break;
                case SPEI_HYPOTHESIS:
                    if (options.partials && callback) callback(Event::Partial, resultText(result));
                    break;
                case SPEI_RECOGNITION:
                    end(Event::Final, resultText(result));
                    break;
                case SPEI_FALSE_RECOGNITION: {
                    // What it took the sound for, when it says; a grammar of one word says little.
                    const std::wstring text = resultText(result);
                    if (text.empty())
                        end(Event::NotListening, {});
                    else
                        end(Event::Final, text);
                    break;
                }
                default:
                    break;
                }
                freeEvent(ev);
            }
        }
        if (!listening) return;
        const long long now = nowMs();
        // While a sound continues, the pause never runs out: with pauseForMs 3000, a sound still
        // going after 5 s keeps the session open until the listenForMs limit.
        if (inSound) deadline.lastSoundMs = now;
        // With listenForMs 8000 and pauseForMs 3000, starting at 0: with no sound the listening
        // ends at 3000, and after a sound ending at 2000 it ends at 5000.
        if (deadline.over(now)) end(Event::NotListening, {});
    }
};

Recognizer::Recognizer() : m(std::make_unique<Impl>()) {}

Recognizer::~Recognizer() = default;

bool Recognizer::open() {
    // The caller blocks until the worker has handled the command.
    return m->post(Impl::Command::Open).get();
}

bool Recognizer::listen(const Options &options, Callback callback) {
    // This returns after the Listening event, or after the failure's Error and NotListening, has
    // gone to the callback.
    return m->post(Impl::Command::Listen, options, std::move(callback)).get();
}

void Recognizer::cancel() {
    // The NotListening of the ended listening has been delivered before this returns.
    m->post(Impl::Command::Cancel).get();
}

} // namespace orvi::speechwin
