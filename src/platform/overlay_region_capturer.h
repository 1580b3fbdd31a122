#pragma once

#include "region_capturer.h"

#include <QImage>
#include <QRectF>

namespace orvi {

// The screen under the pointer, frozen: a frameless full-screen window shows its screenshot,
// dimmed outside the selection, with a crosshair cursor and one line of instruction. Dragging
// selects; Escape, a right click or a click without a drag cancels. The selection is written at
// the screen's device resolution.
class OverlayRegionCapturer : public RegionCapturer {
public:
    QCoro::Task<bool> captureTo(QString path) override;

    // The part of a screenshot under a selection given in logical pixels of the screen; the
    // selection covers the pixels it spans, so a drag from (60,60) to (360,260) at scale 1 gives
    // 300×200. Empty when the selection has no area.
    // The one line the overlay shows, and where: at the top, or out of the selection's way.
    static QString instruction();
    static QRectF instructionRect(const QSizeF &window, const QSizeF &label, const QRectF &selection);
    static QImage crop(const QImage &shot, const QRectF &logicalSelection, qreal scale);
    // Writes a PNG to a new file readable by its owner only (the capture may hold private text);
    // throws when the file exists or cannot be written.
    static void writePrivatePng(const QImage &image, const QString &path);
};

} // namespace orvi
