#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class QCommandLineParser;
class QSettings;

namespace kelvora {

inline constexpr std::uint64_t kDefaultPaneBudget = 1'000'000;

// How many lines each pane keeps and where the panes log from the start, chosen on the command
// line (--pane-lines N, --log-dir DIR) or, for the budget, by the setting "Panes/Lines".
struct PaneOptions {
    static constexpr std::uint64_t kMaxBudget = 100'000'000;

    std::uint64_t budget = kDefaultPaneBudget;
    QString logDir; // empty: no log from the start
};

// The pane options as the command line gave them, not yet checked.
struct PaneArguments {
    std::optional<QString> lines;
    std::optional<QString> logDir;
};

void AddPaneOptions(QCommandLineParser& parser);
[[nodiscard]] PaneArguments PaneArgumentsFrom(const QCommandLineParser& parser);

// The options from the command line's values, the budget falling back to the setting and then
// to the default; nothing, with the reason in error, if a value on the command line is not
// usable. A setting that is not usable is left aside with a line in warnings: a settings file
// edited by hand must not keep the program from starting.
std::optional<PaneOptions> ReadPaneOptions(const PaneArguments& arguments,
                                           const QSettings& settings, QString& error,
                                           QStringList& warnings);

// The file that --log-dir gives a pane in a run that started at the given time.
QString PaneLogPath(const QString& dir, const QString& paneName, qint64 startMsecsSinceEpoch);

} // namespace kelvora
