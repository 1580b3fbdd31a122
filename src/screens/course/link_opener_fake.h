#pragma once

#include "link_opener.h"

#include <QList>

namespace orvi {

// Records every address instead of opening it; installs itself for its lifetime.
class FakeLinkOpener : public LinkOpener {
public:
    FakeLinkOpener() { LinkOpener::setInstance(this); }
    ~FakeLinkOpener() override { LinkOpener::setInstance(nullptr); }
    bool open(const QUrl &url) override {
        opened.append(url);
        return !fails;
    }
    QList<QUrl> opened;
    bool fails = false; // as a desktop without a browser answers
};

} // namespace orvi
