/*
 * Pairs each subcommand with its work so that, after parsing, the work of the subcommand CLI11
 * marked parsed can be found. It also writes results to standard output, flushing after each one
 * so a result is out before any later message or exit.
 */
#include "cli/Command.h"

#include <CLI/CLI.hpp>
#include <QJsonDocument>
#include <cstdio>

void CommandTable::add(CLI::App* subcommand, CommandRun run)
{
    commands_.emplace_back(subcommand, std::move(run));
}

const CommandRun* CommandTable::chosen() const
{
    // The first parsed subcommand, in order of adding, is returned. The result is null when none
    // was given.
    for (const auto& [subcommand, run] : commands_)
        if (subcommand->parsed()) return &run;
    return nullptr;
}

void PrintText(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

void PrintJson(const QJsonObject& object, bool oneLine)
{
    QByteArray bytes =
        QJsonDocument(object).toJson(oneLine ? QJsonDocument::Compact : QJsonDocument::Indented);
    // Compact JSON has no final newline, so one is added and each document ends its own line.
    if (!bytes.endsWith('\n')) bytes += '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}
