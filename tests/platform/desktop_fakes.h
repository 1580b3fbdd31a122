/*
 * Provides scriptable fakes for the desktop services. Each fake records what it is asked in public
 * fields that tests read, and lets a test choose whether a call succeeds, throws or never
 * finishes. Calls that never finish are parked in a HungCalls member and resumed by the fake's
 * destructor. Helpers such as requestClose, press, clickLeft and choose emit the interface's
 * signals or run a stored handler, so a test can act as the user.
 */
#pragma once

#include "clipboard_reader.h"
#include "hot_key_service.h"
#include "region_capturer.h"
#include "tray_service.h"
#include "window_manager.h"

#include <QCoroTask>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <coroutine>
#include <utility>
#include <vector>

namespace orvi::test {

// Calls that never answer, as a hung window manager or X server would, until their fake goes
// away: its destructor ends them while it is still whole, so no test leaves a coroutine suspended
// (and its frame leaked) behind it. They resume at once, not through a queued signal.
class HungCalls {
public:
    auto hang() {
        struct Wait {
            HungCalls *calls;
            // await_ready always answers false, so every hang() suspends and hands its handle to
            // the list.
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> handle) { calls->m_waiting.push_back(handle); }
            void await_resume() const noexcept {}
        };
        return Wait{this};
    }
    void release() {
        // The list is swapped out before resuming, so a resumed coroutine that hangs again joins a
        // fresh list instead of the one being walked.
        for (const auto handle : std::exchange(m_waiting, {}))
            handle.resume();
    }

private:
    std::vector<std::coroutine_handle<>> m_waiting;
};

// Records what was asked of the window, in order.
class FakeWindowManager : public WindowManager {
public:
    enum class Ready { Yes, Fails, Hangs };
    Ready ready = Ready::Yes;
    bool visible = true;
    bool above = false;
    bool preventClose = false;
    bool destroyed = false;
    QStringList calls;

    ~FakeWindowManager() override { m_hung.release(); }
    QCoro::Task<> waitUntilReady() override {
        calls << QStringLiteral("ready");
        // The call is recorded before the outcome is chosen, so a wait that fails or hangs still
        // shows up in calls.
        if (ready == Ready::Fails) throw std::runtime_error("no window manager is running");
        if (ready == Ready::Hangs) co_await m_hung.hang();
    }
    QCoro::Task<> show() override {
        calls << QStringLiteral("show");
        visible = true;
        // co_return makes the body a coroutine, which it must be to return a Task when nothing is
        // awaited.
        co_return;
    }
    QCoro::Task<> hide() override {
        calls << QStringLiteral("hide");
        visible = false;
        co_return;
    }
    QCoro::Task<> focus() override {
        calls << QStringLiteral("focus");
        co_return;
    }
    bool isVisible() const override { return visible; }
    QCoro::Task<> setAlwaysOnTop(bool on) override {
        calls << (on ? QStringLiteral("above on") : QStringLiteral("above off"));
        above = on;
        co_return;
    }
    void setPreventClose(bool prevent) override {
        calls << (prevent ? QStringLiteral("prevent close") : QStringLiteral("allow close"));
        preventClose = prevent;
    }
    bool isPreventClose() const override { return preventClose; }
    void destroy() override {
        calls << QStringLiteral("destroy");
        destroyed = true;
    }
    void requestClose() { emit closeRequested(); }

private:
    HungCalls m_hung;
};

// Hot keys that a test presses itself; a combination can be taken by "another program".
class FakeHotKeys : public HotKeyService {
public:
    enum class Outcome { Registers, Taken, Hangs };
    QHash<Qt::Key, Outcome> outcomes;
    bool unregisterHangs = false;
    QList<HotKey> attempts;
    QHash<Qt::Key, std::function<void()>> handlers;
    int unregisterCalls = 0;

    ~FakeHotKeys() override { m_hung.release(); }
    QCoro::Task<> registerKey(HotKey key, std::function<void()> onKeyDown) override {
        attempts << key;
        // Keys with no entry in outcomes register normally.
        switch (outcomes.value(key.key, Outcome::Registers)) {
        case Outcome::Taken:
            // char(key.key) gives the letter for Qt's letter keys, whose codes match upper-case
            // ASCII.
            throw HotKeyError("Ctrl+Shift+" + std::string(1, char(key.key)) +
                              " is already taken by another program");
        case Outcome::Hangs:
            co_await m_hung.hang();
            break;
        case Outcome::Registers:
            break;
        }
        // The handler is stored only after a registration succeeds or a hung one is released, so a
        // taken key never gets a handler.
        handlers.insert(key.key, std::move(onKeyDown));
    }
    QCoro::Task<> unregisterAll() override {
        ++unregisterCalls;
        // The count rises before any hang, so a test can see an unregistration that never
        // finishes, and the handlers stay until it does.
        if (unregisterHangs) co_await m_hung.hang();
        handlers.clear();
    }
    bool press(Qt::Key key) {
        // QHash::value gives an empty function for an unknown key, and press reports that as
        // false.
        const auto handler = handlers.value(key);
        if (!handler) return false;
        handler();
        return true;
    }

private:
    HungCalls m_hung;
};

class FakeClipboard : public ClipboardReader {
public:
    std::optional<QString> value;
    bool fails = false;
    std::optional<QString> text() override {
        if (fails) throw std::runtime_error("clipboard owner went away");
        return value;
    }
};

// Writes the bytes it is given as the selection, or cancels, or fails.
class FakeCapturer : public RegionCapturer {
public:
    enum class Outcome { Selects, Cancels, Fails };
    Outcome outcome = Outcome::Selects;
    QByteArray png = QByteArrayLiteral("\x89PNG\r\n\x1a\nfake");
    QStringList paths;

    QCoro::Task<bool> captureTo(QString path) override {
        paths << path;
        if (outcome == Outcome::Fails) throw std::runtime_error("screen grab failed");
        if (outcome == Outcome::Cancels) co_return false;
        QFile file(path);
        // NewOnly refuses an existing file, so a capture never overwrites what is already at the
        // path.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) throw std::runtime_error("cannot write");
        file.write(png);
        co_return true;
    }
};

// A tray that records what it shows; without a host every call fails.
class FakeTray : public TrayService {
public:
    bool hostPresent = true;
    QString icon;
    QString toolTip;
    QList<TrayMenuEntry> menu;
    bool removed = false;
    int popUps = 0;

    void setIcon(const QString &path) override {
        // Each setter checks for a host first, so with no host the call throws and nothing is
        // stored.
        need();
        icon = path;
    }
    void setToolTip(const QString &text) override {
        need();
        toolTip = text;
    }
    void setMenu(const QList<TrayMenuEntry> &entries) override {
        need();
        menu = entries;
    }
    // Popping up the menu and removing the tray skip that check and always succeed.
    void popUpMenu() override { ++popUps; }
    void remove() override { removed = true; }

    void clickLeft() { emit leftClicked(); }
    void clickRight() { emit rightClicked(); }
    void choose(const QString &key) { emit menuItemChosen(key); }

private:
    void need() const {
        if (!hostPresent) throw std::runtime_error("no system tray host is running");
    }
};

} // namespace orvi::test
