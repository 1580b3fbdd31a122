/*
 * Provides a test launcher whose answers come from a Script shared with the test, plus an
 * Installed guard that routes BrowserLauncher::make to it while the guard lives. Each call is
 * logged into the shared calls list before its outcome is applied, so a failing call is still
 * recorded.
 */
#pragma once

#include "browser_launcher.h"

#include <QList>
#include <QString>
#include <memory>
#include <stdexcept>

namespace orvi {

// Answers each call as scripted and records it ("app URL" / "external URL").
class FakeBrowserLauncher : public BrowserLauncher {
public:
    enum class Outcome { Opened, NotOpened, Fails };
    struct Script {
        Outcome inApp = Outcome::NotOpened;
        QList<Outcome> external{Outcome::Opened}; // one per call; the last repeats
        QStringList calls;
    };
    explicit FakeBrowserLauncher(std::shared_ptr<Script> s) : m_script(std::move(s)) {}
    bool openInApp(const QUrl &url) override {
        m_script->calls << QStringLiteral("app ") + url.toString();
        return answer(m_script->inApp);
    }
    bool openExternal(const QUrl &url) override {
        m_script->calls << QStringLiteral("external ") + url.toString();
        const auto &list = m_script->external;
        // The position in external is counted per launcher, so each made launcher starts again at
        // the first outcome; past the end the last one repeats, and an empty list opens.
        return answer(list.isEmpty() ? Outcome::Opened : list.value(m_externalCalls++, list.last()));
    }

    // Launchers made while this lives follow `script`.
    class Installed {
    public:
        Installed() {
            // script is a default member initializer, so it already exists when this body captures
            // it.
            BrowserLauncher::setFactory([s = script] { return std::make_unique<FakeBrowserLauncher>(s); });
        }
        // An empty factory sends make back to the desktop launcher; copying is deleted so only one
        // guard restores it.
        ~Installed() { BrowserLauncher::setFactory({}); }
        Installed(const Installed &) = delete;
        Installed &operator=(const Installed &) = delete;
        const std::shared_ptr<Script> script = std::make_shared<Script>();
    };

private:
    static bool answer(Outcome o) {
        if (o == Outcome::Fails) throw std::runtime_error("launcher failed");
        return o == Outcome::Opened;
    }
    std::shared_ptr<Script> m_script;
    int m_externalCalls = 0;
};

} // namespace orvi
