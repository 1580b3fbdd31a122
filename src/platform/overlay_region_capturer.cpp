/*
 * Grabs the screen under the pointer into a pixmap and shows it in a full-screen SelectionWindow
 * that grabs the keyboard and mouse. It then waits for the window's queued finished signal. The
 * selection, in logical pixels, is scaled by the ratio of screenshot width to screen width,
 * cropped from the frozen shot and written as an owner-only PNG. The static helpers hold the
 * geometry and need no window. captureTo returns false on a cancel or an empty selection and
 * throws on platform or file failures.
 */
#include "overlay_region_capturer.h"

#include "reply_awaiter.h"

#include <QCursor>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QRasterWindow>
#include <QScreen>
#include <algorithm>

namespace orvi {

namespace {

// The selection window. It ends with a rectangle in its own logical pixels, empty when cancelled.
// It says it has ended only once the event that ended it has been handled: the one waiting for it
// deletes it, and a window deleted inside its own handler takes the application down with it (a
// right click still has its context-menu event to deliver).
class SelectionWindow : public QRasterWindow {
    Q_OBJECT
public:
    SelectionWindow(QScreen *screen, QPixmap shot) : m_shot(std::move(shot)) {
        setScreen(screen);
        setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint);
        setGeometry(screen->geometry());
        setCursor(Qt::CrossCursor);
        setTitle(QStringLiteral("Orvi"));
    }
    bool done() const { return m_done; }

    // Null until the window is done and not cancelled; normalizing makes a drag up and to the left
    // give the same rectangle as one down and to the right.
    QRectF selection() const { return m_done && !m_cancelled ? QRectF(m_from, m_to).normalized() : QRectF(); }

signals:
    void finished();

protected:
    void exposeEvent(QExposeEvent *event) override {
        QRasterWindow::exposeEvent(event);
        if (isExposed() && !m_grabbed) {
            // Every key and every click come here until the selection ends, wherever the pointer is.
            m_grabbed = setKeyboardGrabEnabled(true) && setMouseGrabEnabled(true);
            requestActivate();
        }
    }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.drawPixmap(QRectF(QPointF(0, 0), size()), m_shot, QRectF(m_shot.rect()));
        const QRectF sel = QRectF(m_from, m_to).normalized();
        const QColor dim(0, 0, 0, 115);
        QPainterPath outside;
        outside.addRect(QRectF(QPointF(0, 0), size()));
        // With odd-even fill, the selection rectangle becomes a hole in the full-window path, so
        // only the area outside it is dimmed.
        if (m_dragging) outside.addRect(sel);
        outside.setFillRule(Qt::OddEvenFill);
        p.fillPath(outside, dim);
        if (m_dragging && !sel.isEmpty()) {
            p.setPen(QPen(QColor::fromRgba(0xFF14B8A6), 2));
            // Growing the rectangle by one pixel on each side places the 2-pixel stroke around the
            // selection rather than over its edge pixels.
            p.drawRect(sel.adjusted(-1, -1, 1, 1));
        }
        paintInstruction(p, m_dragging ? sel : QRectF());
    }
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() == Qt::RightButton) return finish(true);
        if (event->button() != Qt::LeftButton) return;
        m_dragging = true;
        m_from = m_to = event->position();
        update();
    }
    void mouseMoveEvent(QMouseEvent *event) override {
        if (!m_dragging) return;
        m_to = event->position();
        update();
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() != Qt::LeftButton || !m_dragging) return;
        m_to = event->position();
        // A release at the press point gives an empty rectangle and counts as a cancel.
        finish(QRectF(m_from, m_to).normalized().isEmpty());
    }
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() == Qt::Key_Escape) finish(true);
    }

private:
    void paintInstruction(QPainter &p, const QRectF &selection) {
        QFont font = QGuiApplication::font();
        font.setPixelSize(15);
        font.setWeight(QFont::Medium);
        p.setFont(font);
        const QFontMetricsF metrics(font);
        const QString text = OverlayRegionCapturer::instruction();
        // 36 pixels of padding across and 18 down around the measured text give the pill that
        // instructionRect then places.
        const QSizeF label(metrics.horizontalAdvance(text) + 36, metrics.height() + 18);
        const QRectF box = OverlayRegionCapturer::instructionRect(size(), label, selection);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(17, 24, 39, 224));
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, text);
    }
    void finish(bool cancelled) {
        // Guards against a second ending, such as Escape after a right click, which would post
        // finished twice.
        if (m_done) return;
        m_done = true;
        m_cancelled = cancelled;
        setKeyboardGrabEnabled(false);
        setMouseGrabEnabled(false);
        hide();
        QMetaObject::invokeMethod(this, &SelectionWindow::finished, Qt::QueuedConnection);
    }

    QPixmap m_shot;
    QPointF m_from, m_to;
    bool m_dragging = false;
    bool m_done = false;
    bool m_cancelled = false;
    bool m_grabbed = false;
};

} // namespace

QString OverlayRegionCapturer::instruction() {
    return QStringLiteral("Kéo để chọn vùng cần dịch · Esc để huỷ");
}

QRectF OverlayRegionCapturer::instructionRect(const QSizeF &window, const QSizeF &label,
                                              const QRectF &selection) {
    constexpr qreal margin = 24;
    constexpr qreal clearance = 8;
    // Example: a 1920-wide window and a 300-wide label give x = 810, so the default box spans 810
    // to 1110, 24 pixels from the top.
    const qreal x = (window.width() - label.width()) / 2;
    const QRectF top(QPointF(x, margin), label);
    const QRectF sel = selection.normalized();
    // The top spot is kept unless the selection comes within 8 pixels of it.
    if (sel.isEmpty() || !sel.intersects(top.adjusted(-clearance, -clearance, clearance, clearance)))
        return top;
    const QRectF bottom(QPointF(x, window.height() - margin - label.height()), label);
    if (!sel.intersects(bottom.adjusted(-clearance, -clearance, clearance, clearance))) return bottom;
    // A selection from the top to the bottom: beside it, on the wider side.
    const qreal leftRoom = sel.left(), rightRoom = window.width() - sel.right();
    // Example: window 1920, selection from 800 to 1400, label 300: leftRoom 800 beats rightRoom
    // 520, so x = max(24, (800-300)/2) = 250, centring the label in the left gap.
    const qreal sideX = leftRoom >= rightRoom
                            ? std::max<qreal>(margin, (leftRoom - label.width()) / 2)
                            : sel.right() + std::max<qreal>(margin, (rightRoom - label.width()) / 2);
    return QRectF(QPointF(sideX, margin), label);
}

QImage OverlayRegionCapturer::crop(const QImage &shot, const QRectF &logicalSelection, qreal scale) {
    const QRectF sel = logicalSelection.normalized();
    if (sel.width() <= 0 || sel.height() <= 0) return {};
    // Example at scale 2: the logical selection from (60,60) to (360,260) becomes device top-left
    // (120,120) with size 600×400.
    const QPoint topLeft(qRound(sel.left() * scale), qRound(sel.top() * scale));
    const QPoint bottomRight(qRound(sel.right() * scale), qRound(sel.bottom() * scale));
    // Half-open in device pixels: the right and bottom edges are not part of the selection.
    const QRect device = QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()))
                             .intersected(shot.rect());
    if (device.isEmpty()) return {};
    return shot.copy(device);
}

void OverlayRegionCapturer::writePrivatePng(const QImage &image, const QString &path) {
    QFile file(path);
    // NewOnly makes the open fail when the path exists, and the owner-only permissions are applied
    // as the file is created.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw std::runtime_error("cannot create " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    if (!image.save(&file, "PNG")) {
        file.remove();
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

QCoro::Task<bool> OverlayRegionCapturer::captureTo(QString path) {
    // XWayland hands out black screenshots; better a clear failure than a capture of nothing.
    if (QGuiApplication::platformName() == u"xcb" &&
        (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
         qEnvironmentVariable("XDG_SESSION_TYPE").compare(u"wayland", Qt::CaseInsensitive) == 0))
        throw std::runtime_error("X11 screenshots are black in a Wayland session");
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) throw std::runtime_error("no screen");
    // Frozen before the overlay shows, so that the overlay is not in it.
    const QPixmap shot = screen->grabWindow(0);
    if (shot.isNull()) throw std::runtime_error("the screen could not be grabbed");
    // Example: a 3840-pixel-wide shot of a screen 1920 logical pixels wide gives scale 2.
    const qreal scale = qreal(shot.width()) / screen->geometry().width();

    // Deleted later, never here: this may run inside one of the window's handlers.
    std::unique_ptr<SelectionWindow, void (*)(SelectionWindow *)> window(
        new SelectionWindow(screen, shot), [](SelectionWindow *w) { w->deleteLater(); });
    window->setObjectName(QStringLiteral("regionOverlay"));
    window->showFullScreen();
    QPointer<SelectionWindow> watched(window.get());
    co_await SignalWithin(watched.data(), &SelectionWindow::finished, window->done(),
                          std::chrono::milliseconds::max());
    // If the window was deleted some other way while waiting, the QPointer yields an empty
    // selection, which crop turns into a false result.
    const QRectF selection = watched ? watched->selection() : QRectF();
    window.reset();
    const QImage image = crop(shot.toImage(), selection, scale);
    // A null image means a cancel or a selection with no area, reported as false rather than as an
    // error.
    if (image.isNull()) co_return false;
    writePrivatePng(image, path);
    co_return true;
}

} // namespace orvi

#include "overlay_region_capturer.moc"
