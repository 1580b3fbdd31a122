// OCR: data URLs and image formats on their own, and POST /v1/ocr through the real service on
// text rendered as the application's own screens render it (small, anti-aliased).
#include "devserver_process.h"
#include "ocr.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace orvi::devserver;

namespace {

// Copies the bytes into the `std::uint8_t` vector type that `decodeDataUrl` returns and
// `sniffImageFormat` reads, so expected and actual values can be compared with `QCOMPARE`.
std::vector<std::uint8_t> bytesOf(const QByteArray &b) {
    return std::vector<std::uint8_t>(b.begin(), b.end());
}

// Encodes the image in memory in the named Qt format. The quality of 95 only matters for lossy
// JPEG; PNG output is the same picture pixel for pixel.
QByteArray encode(const QImage &image, const char *format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return bytes;
}

// A capture of interface text: the given lines in the application's typeface, anti-aliased,
// at the size of its body text, on the theme's light or dark surface.
QImage render(const QStringList &lines, int pixelSize = 14, bool dark = false, QSize size = {600, 200}) {
    // `RGB32` filled with one solid colour gives an opaque canvas, so every pixel not covered by
    // text is the surface colour.
    QImage image(size, QImage::Format_RGB32);
    image.fill(dark ? QColor(0x1b, 0x1f, 0x1e) : QColor(0xfb, 0xfd, 0xfc));
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("Be Vietnam Pro"));
    font.setPixelSize(pixelSize);
    p.setFont(font);
    p.setPen(dark ? QColor(0xe0, 0xe3, 0xe1) : QColor(0x19, 0x1c, 0x1b));
    // The first baseline sits at y = 24 and each later line is two pixel sizes lower: at 14 px the
    // baselines are 24, 52, 80, all well inside the default 200-pixel height.
    int y = 24;
    for (const QString &line : lines) {
        p.drawText(QPoint(16, y), line);
        y += pixelSize * 2;
    }
    return image;
}

// Lowercases the text and splits it on runs of anything other than ASCII letters, digits and
// apostrophes. So "Dog." and "dog" both give "dog", "don't" stays one word, and "The quick fox."
// gives the, quick, fox.
QStringList words(const QString &text) {
    static const QRegularExpression cut(QStringLiteral("[^A-Za-z0-9']+"));
    return text.toLower().split(cut, Qt::SkipEmptyParts);
}

// The share of the expected words found in order (a longest common subsequence).
double wordAccuracy(const QStringList &expected, const QStringList &got) {
    // Cell [i][j] holds the longest common subsequence of the first i expected words and the first
    // j recognised words; row 0 and column 0 stay 0 for empty prefixes. A wrong word costs only
    // itself: expected [a, b, c] against [a, x, c] gives 2, so 2/3.
    std::vector<std::vector<int>> lcs(expected.size() + 1, std::vector<int>(got.size() + 1, 0));
    for (qsizetype i = 1; i <= expected.size(); ++i)
        for (qsizetype j = 1; j <= got.size(); ++j)
            lcs[i][j] = expected[i - 1] == got[j - 1] ? lcs[i - 1][j - 1] + 1
                                                      : std::max(lcs[i - 1][j], lcs[i][j - 1]);
    // An empty expected list counts as fully read, which also avoids dividing by zero.
    return expected.isEmpty() ? 1.0 : double(lcs[expected.size()][got.size()]) / expected.size();
}

// The media type is only a label written into the URL; it is independent of the bytes, which
// `formatLabelDoesNotMatter` relies on.
std::string dataUrl(const QByteArray &bytes, const char *type = "image/png") {
    return std::string("data:") + type + ";base64," + bytes.toBase64().toStdString();
}

} // namespace

// One server process serves every slot. It is started in `initTestCase` with its data in `m_dir`,
// and the token from the demo sign-in goes with each authenticated call.
class TestDevserverOcr : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<DevServerProcess> m_server;
    std::string m_token;
    // `m_accuracySum` and `m_sentences` accumulate over every row of `readsInterfaceText`.
    // `overallAccuracy` averages them, which works because QTest runs slots in declaration order.
    double m_accuracySum = 0;
    int m_sentences = 0;

    // Every OCR request asks for a Vietnamese translation too, so replies carry both `text` and
    // `translation`.
    Reply ocr(const std::string &url) {
        return m_server->call("POST", "/ocr", Json{{"imageBase64", url}, {"translateTo", "vi"}}, m_token);
    }

private slots:
    void initTestCase() {
        // Registered before anything is rendered, so the family requested in `render` resolves to
        // this file instead of a fallback face.
        QFontDatabase::addApplicationFont(
            QStringLiteral(ORVI_FONT_DIR "/400Regular/BeVietnamPro_400Regular.ttf"));
        m_server = std::make_unique<DevServerProcess>(m_dir.path());
        QVERIFY2(m_server->start(QStringLiteral("2026-03-01T08:00:00Z"), {"--demo"}),
                 qPrintable(m_server->stderrText()));
        const Reply login = m_server->call("POST", "/auth/login",
                                           Json{{"email", "demo@orvi.test"}, {"password", "orvi-demo"}});
        // A reply without `accessToken` leaves the token empty, and the next check stops the run
        // before any authenticated test.
        m_token = login.json.value("accessToken", "");
        QVERIFY(!m_token.empty());
    }

    // Valid rows carry the bytes the payload must decode to; invalid rows carry an empty array
    // that is never read.
    void dataUrls_data() {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("png") << QByteArray("data:image/png;base64,aGVsbG8=") << true << QByteArray("hello");
        QTest::newRow("jpeg label") << QByteArray("data:image/jpeg;base64,aGk=") << true << QByteArray("hi");
        QTest::newRow("no padding needed")
            << QByteArray("data:image/png;base64,YWJj") << true << QByteArray("abc");
        // An empty payload is still a well-formed data URL and decodes to zero bytes, not to a
        // failure.
        QTest::newRow("empty payload") << QByteArray("data:image/png;base64,") << true << QByteArray();
        QTest::newRow("not a data url") << QByteArray("aGVsbG8=") << false << QByteArray();
        QTest::newRow("not base64") << QByteArray("data:image/png,hello") << false << QByteArray();
        QTest::newRow("bad character")
            << QByteArray("data:image/png;base64,aGV*bG8=") << false << QByteArray();
        // Unpadded base64 is refused: the payload length must be a multiple of four.
        QTest::newRow("missing padding")
            << QByteArray("data:image/png;base64,aGVsbG8") << false << QByteArray();
        // Nothing may follow the `=` padding, even characters that are valid base64.
        QTest::newRow("data after padding")
            << QByteArray("data:image/png;base64,aG==aGVs") << false << QByteArray();
    }
    void dataUrls() {
        QFETCH(QByteArray, url);
        QFETCH(bool, valid);
        QFETCH(QByteArray, bytes);
        const auto decoded = decodeDataUrl(url.toStdString());
        QCOMPARE(decoded.has_value(), valid);
        // Contents are compared only for valid rows, because `*decoded` on an empty optional is
        // not allowed.
        if (valid) QCOMPARE(*decoded, bytesOf(bytes));
    }

    // The format comes from the leading bytes alone. The same picture as PNG and as JPEG is
    // recognised, while a GIF header and empty input both give no format.
    void formatFromTheBytes() {
        const QImage image = render({"x"});
        QCOMPARE(sniffImageFormat(bytesOf(encode(image, "PNG"))), std::optional(ImageFormat::Png));
        QCOMPARE(sniffImageFormat(bytesOf(encode(image, "JPEG"))), std::optional(ImageFormat::Jpeg));
        QCOMPARE(sniffImageFormat(bytesOf("GIF89a....")), std::nullopt);
        QCOMPARE(sniffImageFormat({}), std::nullopt);
    }

    // Rendered English at the size of the application's text; the accuracy goes to the README.
    void readsInterfaceText_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("dark");
        QTest::newRow("one line 14px")
            << QStringList{"The quick brown fox jumps over the lazy dog."} << 14 << false;
        QTest::newRow("two lines 14px") << QStringList{"Please remember to save your work before you",
                                                       "close the window at the end of the day."}
                                        << 14 << false;
        QTest::newRow("13px") << QStringList{"Learning new words every day makes reading easier."} << 13
                              << false;
        QTest::newRow("12px") << QStringList{"The meeting has been moved to Thursday afternoon."} << 12
                              << false;
        QTest::newRow("16px") << QStringList{"Students should answer all the questions in English."} << 16
                              << false;
        QTest::newRow("dark theme") << QStringList{"Your subscription will renew automatically next month."}
                                    << 14 << true;
    }
    // The capture goes to the server as a PNG data URL, and the score is the in-order word match.
    // Missing one of the nine words of the first row gives 8/9 ≈ 0.89, which passes; missing two
    // gives 7/9 ≈ 0.78, which fails.
    void readsInterfaceText() {
        QFETCH(QStringList, lines);
        QFETCH(int, pixelSize);
        QFETCH(bool, dark);
        const Reply r = ocr(dataUrl(encode(render(lines, pixelSize, dark), "PNG")));
        QCOMPARE(r.status, 200);
        const QString text = QString::fromStdString(r.json.value("text", ""));
        // Lines are joined with a space so a two-line row is scored as one sentence.
        const double accuracy = wordAccuracy(words(lines.join(u' ')), words(text));
        qInfo("word accuracy %.2f: \"%s\"", accuracy, qPrintable(text));
        m_accuracySum += accuracy;
        ++m_sentences;
        QVERIFY2(accuracy >= 0.85, qPrintable(text));
        // Even two rendered lines must come back as one line of text.
        QVERIFY(!text.contains(u'\n')); // lines joined
        QVERIFY(!r.json.value("translation", "").empty());
    }
    void overallAccuracy() {
        QVERIFY(m_sentences > 0);
        // Each row already passed 0.85, but the mean must reach 0.95: over six rows the accuracies
        // must sum to at least 5.7.
        const double mean = m_accuracySum / m_sentences;
        qInfo("mean word accuracy %.3f over %d captures", mean, m_sentences);
        QVERIFY(mean >= 0.95);
    }

    // A single word is translated as a word, as /translate does it.
    void wordTranslatedAsAWord() {
        // A narrow 200×40 capture of one lowercase word, which must come back exactly, without
        // case change or punctuation.
        const Reply r = ocr(dataUrl(encode(render({"apple"}, 14, false, {200, 40}), "PNG")));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value("text", ""), std::string("apple"));
        const Reply word =
            m_server->call("POST", "/translate", Json{{"text", "apple"}, {"mode", "word"}}, m_token);
        // The defaults differ ("" against "?"), so a translation missing from either reply makes
        // the comparison fail instead of matching two empty values.
        QCOMPARE(r.json.value("translation", ""), word.json.value("translation", "?"));
    }

    // The add sheet labels every picked picture as JPEG; the bytes decide.
    void formatLabelDoesNotMatter_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QByteArray>("label");
        QTest::newRow("png labelled jpeg") << QByteArray("PNG") << QByteArray("image/jpeg");
        QTest::newRow("jpeg labelled jpeg") << QByteArray("JPEG") << QByteArray("image/jpeg");
        QTest::newRow("jpeg labelled png") << QByteArray("JPEG") << QByteArray("image/png");
    }
    // Identical text is encoded in the row's format but labelled with the row's media type; the
    // reply must read it exactly as if the label were right.
    void formatLabelDoesNotMatter() {
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, label);
        const QByteArray bytes = encode(render({"Good morning everyone"}, 16), format.constData());
        const Reply r = ocr(dataUrl(bytes, label.constData()));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value("text", ""), std::string("Good morning everyone"));
    }

    void blankPictureHasNoText() {
        // With no lines, `render` draws only the background. The "?" defaults make a missing field
        // fail, so both fields must be present and empty.
        const Reply r = ocr(dataUrl(encode(render({}), "PNG")));
        QCOMPARE(r.status, 200);
        QVERIFY2(r.json.value("text", "?").empty(), r.body.c_str());
        QCOMPARE(r.json.value("translation", "?"), std::string());
    }

    void refusals_data() {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("not a data url")
            << QByteArray("https://example.test/a.png") << 400 << QByteArray("bad_image");
        QTest::newRow("bad base64") << QByteArray("data:image/png;base64,@@@@") << 400
                                    << QByteArray("bad_image");
        QTest::newRow("not an image")
            << QByteArray(dataUrl("just some text").c_str()) << 400 << QByteArray("bad_image");
        // The first 60 bytes keep the start of a PNG but not the rest of the file, so the picture
        // cannot be decoded and is refused as `bad_image`.
        QTest::newRow("a cut-off png") << QByteArray(dataUrl(encode(render({"cut"}), "PNG").left(60)).c_str())
                                       << 400 << QByteArray("bad_image");
        // 10000 × 5000 is 50 million one-bit pixels; a uniform picture compresses to a small PNG,
        // so the refusal comes from the pixel count, not the upload length.
        QImage huge(10000, 5000, QImage::Format_Mono);
        huge.fill(1);
        QTest::newRow("too many pixels")
            << QByteArray(dataUrl(encode(huge, "PNG")).c_str()) << 413 << QByteArray("image_too_large");
        // Eight million 'A's are valid base64 and a multiple of four long, so only the length
        // itself can cause the 413.
        QTest::newRow("too long") << QByteArray("data:image/png;base64,") + QByteArray(8 * 1000 * 1000, 'A')
                                  << 413 << QByteArray("image_too_large");
    }
    void refusals() {
        QFETCH(QByteArray, url);
        QFETCH(int, status);
        QFETCH(QByteArray, error);
        const Reply r = ocr(url.toStdString());
        QCOMPARE(r.status, status);
        QCOMPARE(r.error(), error.toStdString());
    }

    void shapeAndSignIn() {
        // A number where a string is expected and an empty object are both shape errors (400). A
        // request without a token is refused with 401 even though its body is well formed.
        QCOMPARE(m_server->call("POST", "/ocr", Json{{"imageBase64", 5}}, m_token).status, 400);
        QCOMPARE(m_server->call("POST", "/ocr", Json::object(), m_token).status, 400);
        QCOMPARE(m_server->call("POST", "/ocr", Json{{"imageBase64", "data:image/png;base64,"}}).status, 401);
    }
};

int main(int argc, char **argv) {
    // Text is drawn with the application's typeface, which needs a GUI application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen when the application is constructed, so the variable has to be
    // set before this line; offscreen needs no display.
    QGuiApplication app(argc, argv);
    TestDevserverOcr test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_devserver_ocr.moc"
