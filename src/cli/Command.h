#pragma once
#include <QJsonObject>
#include <QString>
#include <functional>
#include <vector>

namespace CLI
{
class App;
}
class UnitSession;

// What every command gets: the identified unit and the global options.
struct CommandContext {
    UnitSession& unit;
    bool json = false;
};

// A command's work once the unit has been identified as a KRX-50; returns the exit
// status (cli/Exit.h) and writes its result on standard output.
using CommandRun = std::function<int(CommandContext&)>;

// The subcommands and their work. Each command group lives in a file of its own
// with one function that adds its subcommands here (see Commands.h).
class CommandTable
{
public:
    void add(CLI::App* subcommand, CommandRun run);
    // The work of the subcommand the command line chose; null when none.
    const CommandRun* chosen() const;

private:
    std::vector<std::pair<CLI::App*, CommandRun>> commands_;
};

// Standard output: a result as text, or as one JSON document (indented, or on one
// line for a stream of them).
void PrintText(const QString& text);
void PrintJson(const QJsonObject& object, bool oneLine = false);
