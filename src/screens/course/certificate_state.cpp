/*
 * Holds one issued certificate parsed from JSON text, derives the panel's lines from it, and draws
 * the same lines on a single A4 landscape PDF page. setCertificate parses the text into m_data and
 * emits changed so the line getters read it again. writePdf calls those same getters, so the panel
 * and the PDF show the same texts. savePdf asks the current SavePathChooser for a path, writes the
 * PDF there, then sends a notice and opens the file. The chooser is a process-wide pointer that
 * tests can replace; the platform dialog is used whenever none is set.
 */
#include "certificate_state.h"

#include "class_json.h"
#include "course_text.h"
#include "link_opener.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QUrl>

#include <cmath>

namespace orvi {

using namespace classes;

namespace {

// Set through setInstance; while it is null, instance() returns the dialog chooser. It is not
// owned here, so whoever sets it must keep it alive or set it back to null.
SavePathChooser *g_chooser = nullptr;

// The default chooser is a save dialog filtered to PDF that starts at the suggested path;
// getSaveFileName returns an empty string on cancel, which matches the choose contract.
class DialogSavePathChooser : public SavePathChooser {
public:
    QString choose(const QString &suggestedPath) override {
        return QFileDialog::getSaveFileName(nullptr, QStringLiteral("Lưu chứng chỉ"), suggestedPath,
                                            QStringLiteral("PDF (*.pdf)"));
    }
};

const QColor kTeal(0x0F, 0x76, 0x6E);
const QColor kInk(0x1F, 0x29, 0x37);
const QColor kMuted(0x6B, 0x72, 0x80);

// The school icon in teal, kept as vectors: the colour emoji font is a bitmap.
void drawSchoolIcon(QPainter &p, const QRectF &box) {
    // Read from the Qt resource system; if the resource can't be opened, the icon is left out and
    // the rest of the page still draws.
    QFile f(QStringLiteral(":/icons/school.svg"));
    if (!f.open(QIODevice::ReadOnly)) return;
    QByteArray svg = f.readAll();
    // Adds a fill attribute to the svg tag so that shapes without their own fill draw in kTeal;
    // QByteArray::replace changes every occurrence of the pattern.
    svg.replace("<svg ", "<svg fill=\"" + kTeal.name().toLatin1() + "\" ");
    QSvgRenderer renderer(svg);
    if (renderer.isValid()) renderer.render(&p, box);
}

// Letter spacing is applied only when it is positive, in absolute units, which writePdf passes as
// millimetres in device units (0.9 * mm for the heading).
QFont face(double pt, int weight, double spacing = 0) {
    QFont font(QStringLiteral("Be Vietnam Pro"));
    font.setPointSizeF(pt);
    font.setWeight(QFont::Weight(weight));
    if (spacing > 0) font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

// One centred block of wrapped text from `top`; returns the height it took.
double centred(QPainter &p, const QRectF &column, double top, const QString &text, const QFont &font,
               const QColor &color) {
    p.setFont(font);
    p.setPen(color);
    // The area runs from top down to the column's bottom. Measuring with the same rectangle and
    // flags as drawText makes the returned height match the drawn text, so the next block starts
    // right below it.
    const QRectF area(column.left(), top, column.width(), column.bottom() - top);
    const QRectF used = p.boundingRect(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    p.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    return used.height();
}

} // namespace

// A function-local static, so the dialog chooser is built on first use and lives until exit; an
// injected chooser takes precedence whenever one is set.
SavePathChooser *SavePathChooser::instance() {
    static DialogSavePathChooser dialog;
    return g_chooser ? g_chooser : &dialog;
}

void SavePathChooser::setInstance(SavePathChooser *chooser) {
    g_chooser = chooser;
}

// The same text is ignored, so repeated bindings don't parse again or emit. Parsing runs without
// exceptions, and whatever doesn't come out as a JSON object (bad text, an array, a number)
// becomes an empty object for the getters to read.
void CertificateState::setCertificate(const QString &json) {
    if (json == m_text) return;
    m_text = json;
    m_data = Json::parse(json.toStdString(), nullptr, false);
    if (!m_data.is_object()) m_data = Json::object();
    emit changed();
}

QString CertificateState::courseTitle() const {
    return textOr(m_data, "courseTitle", QString());
}

QString CertificateState::holderLine() const {
    return QStringLiteral("Cấp cho: ") + courses::holderOf(textOr(m_data, "studentEmail", QString()));
}

QString CertificateState::gradeLine() const {
    return QStringLiteral("Điểm tổng: %1%").arg(inserted(m_data, "grade"));
}

QString CertificateState::footerLine() const {
    const QString date = courses::dateAt(valueAt(m_data, "issuedAt"));
    return QStringLiteral("Ngày %1 · Mã: %2").arg(date, inserted(m_data, "code"));
}

QString CertificateState::savedLine(const QString &path) {
    return QStringLiteral("Đã lưu PDF vào %1").arg(QDir::toNativeSeparators(path));
}

// Characters other than letters, digits, spaces and hyphens become spaces, then runs of spaces
// collapse. Example: "Tiếng Anh: B1/B2" gives "Chứng chỉ - Tiếng Anh B1 B2.pdf"; a title that is
// empty or only symbols gives "Chứng chỉ - Orvi.pdf".
QString CertificateState::suggestedFileName() const {
    QString name;
    for (const QChar ch : courseTitle())
        name += (ch.isLetterOrNumber() || ch == u' ' || ch == u'-') ? ch : u' ';
    name = name.simplified();
    return QStringLiteral("Chứng chỉ - %1.pdf").arg(name.isEmpty() ? QStringLiteral("Orvi") : name);
}

bool CertificateState::writePdf(const QString &path) const {
    QPdfWriter pdf(path);
    pdf.setCreator(QStringLiteral("Orvi"));
    pdf.setTitle(kHeading + QStringLiteral(" · ") + courseTitle());
    // At 300 dots per inch, mm below is 300 / 25.4 ≈ 11.81 device units, so every length in the
    // drawing is written in millimetres.
    pdf.setResolution(300);
    // Zero margins place the painter's origin at the paper's edge, so page covers the whole 297 ×
    // 210 mm sheet.
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
    QPainter p;
    // begin fails when the writer can't open the path; the false result makes savePdf show
    // kSaveFailed.
    if (!p.begin(&pdf)) return false;
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF page(0, 0, pdf.width(), pdf.height());
    const double mm = pdf.resolution() / 25.4;

    // The frame: a thick dark-teal border with rounded corners.
    const QRectF frame = page.adjusted(14 * mm, 14 * mm, -14 * mm, -14 * mm);
    p.setPen(QPen(kTeal, 3 * mm));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, 8 * mm, 8 * mm);
    p.setPen(QPen(QColor(kTeal.red(), kTeal.green(), kTeal.blue(), 80), 0.6 * mm));
    p.drawRoundedRect(frame.adjusted(5 * mm, 5 * mm, -5 * mm, -5 * mm), 5 * mm, 5 * mm);

    // The text column sits 28 mm in from each side of the frame and ends 16 mm above its bottom,
    // which bounds each block's wrapping.
    const QRectF column = frame.adjusted(28 * mm, 0, -28 * mm, -16 * mm);
    double y = frame.top() + 22 * mm;
    // The 28 mm square icon is centred horizontally 22 mm below the frame's top; y then moves 36
    // mm down, which leaves an 8 mm gap under the icon.
    drawSchoolIcon(p, QRectF(page.center().x() - 14 * mm, y, 28 * mm, 28 * mm));
    y += 36 * mm;
    // Each block moves y by its measured height plus a gap, so a course title that wraps to two
    // lines pushes the later lines down instead of overlapping them.
    y += centred(p, column, y, kHeading, face(13, QFont::Bold, 0.9 * mm), kTeal) + 8 * mm;
    y += centred(p, column, y, courseTitle(), face(30, QFont::ExtraBold), kInk) + 10 * mm;
    y += centred(p, column, y, holderLine(), face(16, QFont::Medium), kInk) + 5 * mm;
    y += centred(p, column, y, gradeLine(), face(16, QFont::DemiBold), kTeal) + 12 * mm;
    centred(p, column, y, footerLine(), face(11, QFont::Normal), kMuted);
    // The result is whether end() finished the painting, so a failed write at this point also
    // reports false.
    return p.end();
}

void CertificateState::savePdf() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The suggested folder is the user's Documents folder, or the home folder when the platform
    // reports none.
    if (dir.isEmpty()) dir = QDir::homePath();
    const QString path = SavePathChooser::instance()->choose(QDir(dir).filePath(suggestedFileName()));
    // An empty path means the learner cancelled, so nothing is written and no notice is sent.
    if (path.isEmpty()) return;
    if (!writePdf(path)) {
        emit notice(kSaveFailed);
        return;
    }
    // Where it went, in the learner's own terms: a viewer may not open, or open behind.
    emit notice(savedLine(path));
    // The notice is sent first, so the learner sees the location even if no viewer opens.
    LinkOpener::instance()->open(QUrl::fromLocalFile(path));
}

} // namespace orvi
