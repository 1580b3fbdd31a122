#include "desktop_capture.h"

namespace orvi {

QCoro::Task<> DesktopCapture::init(Api *) {
    co_return;
}

void DesktopCapture::dismiss() {}

QCoro::Task<> platformStartupHook() {
    co_return;
}

} // namespace orvi
