#pragma once

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kelvora {

// A read-only log pane. Lines are appended in order. A line that comes after a quiet spell is
// shown as soon as the main thread is idle again; under load the view is brought up to date at
// most every kRepaintIntervalMs, in one edit for all lines that arrived meanwhile, because
// repainting per line costs far more than the line itself when a fast serial line floods it.
// Anything that reads the pane's lines sees every line appended so far.
class LogPane : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kRepaintIntervalMs = 40;

    explicit LogPane(QWidget* parent = nullptr);

    void SetLines(const std::vector<std::string_view>& utf8Lines);
    void AppendLine(const QString& line);
    // Removes every line, pending ones included.
    void Clear();
    // Moves pending lines into the document now.
    void Flush();
    [[nodiscard]] QStringList Lines();

signals:
    void DoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QStringList pending_;
    QTimer flushTimer_;
    QElapsedTimer sinceFlush_; // invalid until the first flush
    bool empty_ = true;
};

// The pane text of a unit's bytes, taken as Latin-1. A CR at the end is not shown (it would
// otherwise end the line twice); a CR or LF inside the unit is shown as a control picture so
// that one unit stays one line of the pane.
QString PaneLineFromBytes(std::span<const std::uint8_t> bytes);

} // namespace kelvora
