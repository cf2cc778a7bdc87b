#include "log_pane.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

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
    flushTimer_.setInterval(kRepaintIntervalMs);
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
    if (!flushTimer_.isActive())
        flushTimer_.start();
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
