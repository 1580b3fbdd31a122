// Draws the tray icon (the brand gradient with a white "O") and writes it as tray_icon.png and as
// a multi-size tray_icon.ico into the folder given. Run at build time, so that no image sits in git.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cstdio>
#include <cstring>

namespace {

QImage draw(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, size, size);
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, QColor::fromRgba(0xFF14B8A6));
    gradient.setColorAt(0.5, QColor::fromRgba(0xFF0D9488));
    gradient.setColorAt(1, QColor::fromRgba(0xFF06B6D4));
    QPainterPath rounded;
    rounded.addRoundedRect(box, size * 0.22, size * 0.22);
    p.fillPath(rounded, gradient);
    // The "O" as a ring rather than a glyph: the same at every size and with no font to load.
    const qreal stroke = qMax(1.6, size * 0.14);
    const qreal inset = size * 0.22 + stroke / 2;
    p.setPen(QPen(Qt::white, stroke));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(box.adjusted(inset, inset * 0.92, -inset, -inset * 0.92));
    return image;
}

QByteArray png(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void put16(QByteArray &out, quint16 v) {
    const quint16 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char *>(&le), 2);
}
void put32(QByteArray &out, quint32 v) {
    const quint32 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char *>(&le), 4);
}

// An ICO file whose entries are PNG images, which Windows reads since Vista.
QByteArray ico(const QList<int> &sizes) {
    QList<QByteArray> images;
    for (int size : sizes)
        images << png(draw(size));
    QByteArray out;
    put16(out, 0);
    put16(out, 1); // icon
    put16(out, quint16(sizes.size()));
    quint32 offset = 6 + 16 * quint32(sizes.size());
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const int s = sizes[i];
        out.append(char(s >= 256 ? 0 : s)); // 0 means 256
        out.append(char(s >= 256 ? 0 : s));
        out.append(char(0)); // no palette
        out.append(char(0));
        put16(out, 1);  // colour planes
        put16(out, 32); // bits per pixel
        put32(out, quint32(images[i].size()));
        put32(out, offset);
        offset += quint32(images[i].size());
    }
    for (const QByteArray &image : images)
        out += image;
    return out;
}

bool write(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv) {
    // "--hicolor DIR": the application icon at the sizes of the desktop's icon theme, as
    // DIR/{size}.png, for the install packages.
    if (argc == 3 && std::strcmp(argv[1], "--hicolor") == 0) {
        const QString dir = QString::fromLocal8Bit(argv[2]);
        QDir().mkpath(dir);
        for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
            if (!write(QStringLiteral("%1/%2.png").arg(dir).arg(size), png(draw(size)))) {
                std::fprintf(stderr, "tray_icon_gen: cannot write into %s\n", argv[2]);
                return 1;
            }
        }
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR | --hicolor DIR\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    const bool ok = write(dir + "/tray_icon.png", png(draw(64))) &&
                    write(dir + "/tray_icon.ico", ico({16, 20, 24, 32, 40, 48, 64, 256}));
    if (!ok) std::fprintf(stderr, "tray_icon_gen: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
