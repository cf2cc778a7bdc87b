// What a screen reader sees of a log pane: read-only text, the lines joined by newlines.

#include "log_pane.h"

#include <QAccessibleWidget>
#include <QTextBoundaryFinder>
#include <climits>

namespace kelvora {

namespace {

class PaneAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit PaneAccessible(LogPane* pane) : QAccessibleWidget(pane, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index != 0 || !pane()->HasSelection())
            return;
        const auto [from, to] = pane()->orderedSelection();
        *start = toInt(pane()->OffsetOf(from));
        *end = toInt(pane()->OffsetOf(to));
    }
    int selectionCount() const override { return pane()->HasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { pane()->Select(pane()->Cursor(), pane()->Cursor()); }
    void setSelection(int, int start, int end) override {
        pane()->Select(positionAt(start), positionAt(end));
    }
    int cursorPosition() const override { return toInt(pane()->OffsetOf(pane()->Cursor())); }
    void setCursorPosition(int position) override {
        pane()->Select(positionAt(position), positionAt(position));
    }

    QString text(int start, int end) const override {
        return pane()->TextBetween(positionAt(start), positionAt(end));
    }

    // Lines, characters and words are found within the line of the offset, so a question
    // never costs more than one line of a long pane.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                         int* end) const override {
        *start = *end = -1;
        if (boundary == QAccessible::NoBoundary) {
            *start = 0;
            *end = characterCount();
            return text(*start, *end);
        }
        const PanePosition at = positionAt(offset);
        const QString line = lineText(at.line);
        const int lineStart = toInt(pane()->OffsetOf({at.line, 0}));
        qsizetype first = 0;
        qsizetype last = line.size();
        if (boundary == QAccessible::CharBoundary) {
            first = at.column;
            last = std::min(line.size(), at.column + 1);
        } else if (boundary == QAccessible::WordBoundary ||
                   boundary == QAccessible::SentenceBoundary) {
            QTextBoundaryFinder finder(boundary == QAccessible::WordBoundary
                                           ? QTextBoundaryFinder::Word
                                           : QTextBoundaryFinder::Sentence,
                                       line);
            finder.setPosition(at.column);
            if (!finder.isAtBoundary())
                finder.toPreviousBoundary();
            first = std::max<qsizetype>(finder.position(), 0);
            finder.setPosition(first);
            last = finder.toNextBoundary();
            if (last < 0)
                last = line.size();
        }
        *start = lineStart + static_cast<int>(first);
        *end = lineStart + static_cast<int>(last);
        return line.mid(first, last - first);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                             int* end) const override {
        int atStart = 0;
        int atEnd = 0;
        textAtOffset(offset, boundary, &atStart, &atEnd);
        if (atStart <= 0) {
            *start = *end = -1;
            return {};
        }
        // Step over the newline before a line.
        const int before = boundary == QAccessible::LineBoundary ? atStart - 2 : atStart - 1;
        return textAtOffset(std::max(before, 0), boundary, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                            int* end) const override {
        int atStart = 0;
        int atEnd = 0;
        textAtOffset(offset, boundary, &atStart, &atEnd);
        const int after = boundary == QAccessible::LineBoundary ? atEnd + 1 : atEnd;
        if (after >= characterCount() || atEnd < 0) {
            *start = *end = -1;
            return {};
        }
        return textAtOffset(after, boundary, start, end);
    }

    int characterCount() const override { return toInt(pane()->CharacterCount()); }

    QRect characterRect(int offset) const override {
        const QRect rect = pane()->CharacterRect(positionAt(offset));
        return QRect(pane()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = pane()->viewport()->mapFromGlobal(point);
        if (!pane()->viewport()->rect().contains(local))
            return -1;
        return toInt(pane()->OffsetOf(pane()->PositionAtPoint(local)));
    }
    void scrollToSubstring(int start, int) override {
        pane()->ScrollToLine(positionAt(start).line);
    }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

private:
    LogPane* pane() const { return static_cast<LogPane*>(widget()); }
    PanePosition positionAt(int offset) const {
        return pane()->PositionAt(static_cast<std::uint64_t>(std::max(offset, 0)));
    }
    QString lineText(std::uint64_t number) const {
        return pane()->Line(number - pane()->Store().FirstNumber());
    }
    // Accessibility counts in int: a pane beyond that is read up to there.
    static int toInt(std::uint64_t value) {
        return static_cast<int>(std::min<std::uint64_t>(value, INT_MAX));
    }
};

QAccessibleInterface* paneAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(LogPane::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new PaneAccessible(static_cast<LogPane*>(object));
    return nullptr;
}

} // namespace

void InstallPaneAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(paneAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace kelvora
