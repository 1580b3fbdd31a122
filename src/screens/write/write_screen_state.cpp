/*
 * Holds the writing screen's state for QML: the editor text, a check sent to the grammar service,
 * the resulting issues in an IssueListModel, and the fixes that rewrite the text. Every change is
 * announced through the single changed signal. The view reports typing through setText, and fixes
 * push text back through textReplaced. m_checkedText ties the issues to the text they were found
 * in, because setText keeps the issues only while the text still equals it.
 */
#include "write_screen_state.h"

#include "api.h"
#include "api_exception.h"
#include "grammar_text.h"
#include "issue_record.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>

namespace orvi {

WriteScreenState::WriteScreenState(QObject *parent) : QObject(parent), m_api(Api::instance()) {}

QString WriteScreenState::failedMessage() {
    return QStringLiteral("Không kiểm tra được. Kiểm tra đăng nhập / máy chủ.");
}

QString WriteScreenState::changedMessage() {
    return QStringLiteral("Bài viết đã thay đổi trong lúc kiểm tra — bấm Kiểm tra lại.");
}

void WriteScreenState::setText(const QString &text) {
    if (text == m_text) return;
    m_text = text;
    // Issues are dropped only when there are some and the text has moved away from the checked
    // text, so an editor echoing the checked text keeps them.
    if (!m_issues.records().empty() && m_text != m_checkedText) m_issues.reset({});
    emit changed();
}

int WriteScreenState::wordCount() const {
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QString t = m_text.trimmed();
    // Counts runs of non-space text: "  one  two " trims to "one  two" and splits into 2.
    return t.isEmpty() ? 0 : int(t.split(spaces).size());
}

QString WriteScreenState::wordCountLabel() const {
    return QStringLiteral("%1 từ").arg(wordCount());
}

bool WriteScreenState::canCheck() const {
    return !m_checking && !m_text.trimmed().isEmpty();
}

bool WriteScreenState::allClear() const {
    // Only the service's word: a text rewritten by fixes was never checked, and a fix can leave
    // or make mistakes. Not beside a failed check of the same text either: the learner asked
    // again and got no answer.
    return !m_clearText.isEmpty() && m_clearText == m_text && m_issues.records().empty() && m_error.isEmpty();
}

QVariantList WriteScreenState::marks() const {
    QVariantList out;
    const auto &records = m_issues.records();
    for (const auto &m : write::drawnMarks(records, m_text.size(), m_issues.selected())) {
        const QColor color = typeColorRaw(QString::fromStdString(write::textOf(records[m.index], "type")));
        QColor background = color;
        // The normal background is the type colour at 13% opacity; a selected mark gets a fixed,
        // opaque pale fill instead.
        background.setAlphaF(0.13f);
        out.append(QVariantMap{
            {QStringLiteral("start"), qint64(m.start)},
            {QStringLiteral("end"), qint64(m.end)},
            {QStringLiteral("color"), color},
            {QStringLiteral("background"), m.selected ? QColor::fromRgba(0xFFFDE68A) : background}});
    }
    return out;
}

void WriteScreenState::check() {
    checkAsync();
}

QCoro::Task<> WriteScreenState::checkAsync() {
    // Only one check runs at a time; a second call made during a check returns at once.
    if (m_checking) co_return;
    const QString sentFrom = m_text;
    const QString sent = sentFrom.trimmed();
    if (sent.isEmpty()) co_return;
    // The service counts from the trimmed text, the editor from its own first character.
    qsizetype lead = 0;
    // The loop always stops inside the text, because the trimmed text is not empty; for "  hi" the
    // lead becomes 2.
    while (sentFrom.at(lead).isSpace())
        ++lead;
    m_checking = true;
    m_error.clear();
    emit changed();

    // The await can outlive this object, so after it every member access is guarded by self.
    QPointer self(this);
    try {
        if (!m_api) throw TransportError("no client");
        const Json answer = co_await m_api->grammar(sent);
        if (!self) co_return;
        auto kept = write::placedIssues(answer, lead);
        // A malformed answer goes to the catch below, so it is reported in the same way as a
        // failed request.
        if (!kept) throw ShapeError("issues is not a list of objects");
        if (m_text != sentFrom) {
            // The positions would name other words now.
            m_error = changedMessage();
        } else {
            m_checkedText = m_text;
            // Only an answer with no issues marks the text as clear; allClear then holds until the
            // text changes.
            m_clearText = kept->empty() ? m_text : QString();
            m_issues.reset(std::move(*kept));
        }
    } catch (...) {
        // Every exception, whether from transport or shape, gives the same message, and the issues
        // already shown are left in place.
        if (self) m_error = failedMessage();
    }
    if (!self) co_return;
    m_checking = false;
    emit changed();
}

void WriteScreenState::select(int index) {
    if (index < 0 || index >= issueCount()) return;
    // Selecting the card that is already selected clears the selection.
    m_issues.setSelected(m_issues.selected() == index ? -1 : index);
    emit changed();
}

void WriteScreenState::apply(int index) {
    if (index < 0 || index >= issueCount()) return;
    const auto &records = m_issues.records();
    const auto fix = write::applyFix(m_text.toStdU16String(), records, std::size_t(index));
    if (!fix) return;
    const std::int64_t start = *write::positionOf(records[std::size_t(index)], "start");
    const std::int64_t end = *write::positionOf(records[std::size_t(index)], "end");
    const QString next = QString::fromStdU16String(fix->text);
    // Before the editor hears of the new text, so that its report of it keeps the issues.
    m_checkedText = next;
    m_text = next;
    // The delta passed is the caret's position minus the old end: fixing [4, 7) with the caret
    // landing at 9 moves later issues by 2.
    m_issues.applyFix(std::size_t(index), start, end, fix->caret - end, fix->issues);
    replaceText(next, int(fix->caret));
}

void WriteScreenState::applyAll() {
    const QString next =
        QString::fromStdU16String(write::applyAllFixes(m_text.toStdU16String(), m_issues.records()));
    m_checkedText = next;
    m_text = next;
    // Every issue goes, and the caret is placed at the end of the new text.
    m_issues.reset({});
    replaceText(next, int(next.size()));
}

void WriteScreenState::replaceText(const QString &text, int caret) {
    // changed is emitted first, so bindings already reflect the new state when the view replaces
    // the editor's text.
    emit changed();
    emit textReplaced(text, caret);
}

void WriteScreenState::copyText() {
    if (auto *clipboard = QGuiApplication::clipboard()) clipboard->setText(m_text);
    // The notice is emitted even when no clipboard is available.
    emit notice(QStringLiteral("Đã copy bài viết"));
}

} // namespace orvi
