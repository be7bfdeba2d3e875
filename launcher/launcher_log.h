// The launcher's log: named channels over one rotating file, which exists only while a path is set
// (the debug switch, or a package journal). Lines are written in code page 1251.
#pragma once

#include <spdlog/logger.h>

#include <QString>
#include <initializer_list>
#include <memory>

namespace tillon::posgate {

using Logger = std::shared_ptr<spdlog::logger>;

// A channel over the file of the current path, or one that discards everything when no path is
// set or the file cannot be opened. Never fails.
Logger GetLauncherLogger(const QString& name);

// Channels made afterwards write to `path` (none: nowhere); those made before keep their file.
void SetLauncherLogPath(const QString& path);
// The path that channels made now write to; empty when they write nowhere.
QString LauncherLogPath();

// `format` with each "{}" replaced by the next value, in order.
QString FillBraces(QStringView format, std::initializer_list<QString> values = {});

void LogDebug(const Logger& logger, QStringView format, std::initializer_list<QString> values = {});
void LogInfo(const Logger& logger, QStringView format, std::initializer_list<QString> values = {});
void LogError(const Logger& logger, QStringView format, std::initializer_list<QString> values = {});

}  // namespace tillon::posgate
