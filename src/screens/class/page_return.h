#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace orvi {

// What a page hands back to the screen that opened it. The opener makes one per page and hears
// `closed` once, when the page goes away by whatever road (back, Escape, its own button, or the
// shell dropping every page).
class PageReturn : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screen that opens a page")
public:
    using QObject::QObject;

    bool result() const { return m_result; }
    void setResult(bool result) { m_result = result; }
    // Tells the opener, once; the object then goes.
    void finish();

signals:
    void closed(bool result);

private:
    bool m_result = false;
    bool m_finished = false;
};

} // namespace orvi
