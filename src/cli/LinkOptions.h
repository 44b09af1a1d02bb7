#pragma once
#include <QString>
#include <optional>
#include <string>

namespace CLI
{
class App;
}

// LINK on the command line: --ip ADDRESS[:PORT] | --com N | --device PATH, as typed.
struct LinkOptions {
    std::string ip;
    std::string com;
    std::string device;
};

// What to open, once the options have been checked.
struct LinkChoice {
    enum class Kind { Network, ComPort, Device };
    Kind kind = Kind::Network;
    QString address; // Network: dotted quad
    int port = 0;    // Network
    int comNumber = 0;
    QString device;

    bool serial() const { return kind != Kind::Network; }
};

// Adds the three options, of which one may be given, to app (and its subcommands,
// which fall through to it).
void AddLinkOptions(CLI::App& app, LinkOptions& options);

// The link the options name, or the message that names the field at fault (also when
// none is given).
struct LinkParse {
    std::optional<LinkChoice> link;
    QString error;
};
LinkParse ParseLink(const LinkOptions& options);
