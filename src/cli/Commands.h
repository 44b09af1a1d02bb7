#pragma once
// The command groups, one file each. A new group (get, set, names, backup/restore/diff)
// adds its function here and to AddAllCommands in main.cpp; its subcommands then get
// the link, the identification, --json and --trace without more work.
class CommandTable;
namespace CLI
{
class App;
}

void AddIdentifyCommand(CLI::App& app, CommandTable& table); // IdentifyCommand.cpp
void AddStatusCommand(CLI::App& app, CommandTable& table);   // StatusCommand.cpp
void AddRestartCommand(CLI::App& app, CommandTable& table);  // RestartCommand.cpp
void AddGetCommand(CLI::App& app, CommandTable& table);      // GetCommand.cpp
void AddSetCommand(CLI::App& app, CommandTable& table);      // SetCommand.cpp
void AddNamesCommand(CLI::App& app, CommandTable& table);    // NamesCommand.cpp
void AddBackupCommands(CLI::App& app, CommandTable& table);  // BackupCommand.cpp
