#include "pane_options.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QSettings>

namespace kelvora {

namespace {

const QString kPaneLinesOption = QStringLiteral("pane-lines");
const QString kLogDirOption = QStringLiteral("log-dir");
const QString kPaneLinesSetting = QStringLiteral("Panes/Lines");

std::optional<std::uint64_t> budgetFrom(const QString& text) {
    bool ok = false;
    const qulonglong lines = text.trimmed().toULongLong(&ok);
    if (!ok || lines < 1 || lines > PaneOptions::kMaxBudget)
        return std::nullopt;
    return lines;
}

} // namespace

void AddPaneOptions(QCommandLineParser& parser) {
    parser.addOption({kPaneLinesOption,
                      QStringLiteral("Keep at most N lines in each pane (default %1); the oldest "
                                     "leave first. Also the setting %2.")
                          .arg(kDefaultPaneBudget)
                          .arg(kPaneLinesSetting),
                      QStringLiteral("N")});
    parser.addOption({kLogDirOption,
                      QStringLiteral("Log every line of the three panes, with its time, to one "
                                     "file per pane in DIR."),
                      QStringLiteral("DIR")});
}

PaneArguments PaneArgumentsFrom(const QCommandLineParser& parser) {
    PaneArguments arguments;
    if (parser.isSet(kPaneLinesOption))
        arguments.lines = parser.value(kPaneLinesOption);
    if (parser.isSet(kLogDirOption))
        arguments.logDir = parser.value(kLogDirOption);
    return arguments;
}

std::optional<PaneOptions> ReadPaneOptions(const PaneArguments& arguments,
                                           const QSettings& settings, QString& error,
                                           QStringList& warnings) {
    PaneOptions options;
    const auto unusable = [](const QString& source, const QString& value) {
        return QStringLiteral("%1 must be a number of lines from 1 to %2, not \"%3\"")
            .arg(source)
            .arg(PaneOptions::kMaxBudget)
            .arg(value);
    };
    if (arguments.lines) {
        const std::optional<std::uint64_t> lines = budgetFrom(*arguments.lines);
        if (!lines) {
            error = unusable(QStringLiteral("--") + kPaneLinesOption, *arguments.lines);
            return std::nullopt;
        }
        options.budget = *lines;
    } else if (const QString setting = settings.value(kPaneLinesSetting).toString();
               !setting.isEmpty()) {
        if (const std::optional<std::uint64_t> lines = budgetFrom(setting))
            options.budget = *lines;
        else
            warnings << unusable(QStringLiteral("The setting ") + kPaneLinesSetting, setting) +
                            QStringLiteral("; each pane keeps %1 lines").arg(options.budget);
    }
    if (arguments.logDir) {
        options.logDir = *arguments.logDir;
        if (options.logDir.isEmpty()) {
            error = QStringLiteral("--%1 needs a directory").arg(kLogDirOption);
            return std::nullopt;
        }
    }
    return options;
}

QString PaneLogPath(const QString& dir, const QString& paneName, qint64 startMsecsSinceEpoch) {
    const QString started = QDateTime::fromMSecsSinceEpoch(startMsecsSinceEpoch)
                                .toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    return QDir(dir).filePath(QStringLiteral("kelvora-%1-%2.log").arg(started, paneName));
}

} // namespace kelvora
