#include "log_pane.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

namespace kelvora {

namespace {

constexpr char16_t kCarriageReturnPicture = u'\u240D';
constexpr char16_t kLineFeedPicture = u'\u240A';

} // namespace

LogPane::LogPane(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    flushTimer_.setSingleShot(true);
    connect(&flushTimer_, &QTimer::timeout, this, &LogPane::Flush);
}

void LogPane::SetLines(const std::vector<std::string_view>& utf8Lines) {
    Clear();
    for (std::string_view line : utf8Lines)
        AppendLine(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    Flush();
    moveCursor(QTextCursor::Start);
}

void LogPane::AppendLine(const QString& line) {
    pending_.append(line);
    if (flushTimer_.isActive())
        return;
    // Lines handed over together still go into one edit: even the "at once" flush waits until
    // the current event has been handled.
    const qint64 sinceLast = sinceFlush_.isValid() ? sinceFlush_.elapsed() : kRepaintIntervalMs;
    flushTimer_.start(static_cast<int>(std::max<qint64>(0, kRepaintIntervalMs - sinceLast)));
}

void LogPane::Clear() {
    pending_.clear();
    flushTimer_.stop();
    clear();
    empty_ = true;
}

void LogPane::Flush() {
    flushTimer_.stop();
    if (pending_.isEmpty())
        return;
    QString text = pending_.join(u'\n');
    if (!empty_)
        text.prepend(u'\n');
    pending_.clear();
    empty_ = false;

    QScrollBar* horizontal = horizontalScrollBar();
    int column = horizontal->value();
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    horizontal->setValue(column);
    // Counted from the end: a flush that took long must not leave the next one due at once.
    sinceFlush_.start();
}

QStringList LogPane::Lines() {
    Flush();
    if (empty_)
        return {};
    QStringList lines;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines;
}

void LogPane::mouseDoubleClickEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseDoubleClickEvent(event);
    emit DoubleClicked();
}

void LogPane::mousePressEvent(QMouseEvent* event) {
    Flush();
    QPlainTextEdit::mousePressEvent(event);
}

QString PaneLineFromBytes(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty() && bytes.back() == '\r')
        bytes = bytes.first(bytes.size() - 1);
    QString line(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = line.data();
    for (std::uint8_t byte : bytes) {
        if (byte == '\r')
            *out++ = QChar(kCarriageReturnPicture);
        else if (byte == '\n')
            *out++ = QChar(kLineFeedPicture);
        else
            *out++ = QChar(byte);
    }
    return line;
}

} // namespace kelvora
