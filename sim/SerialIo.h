#pragma once
#include <QString>
#include <optional>

namespace krxsim::serialio
{

struct Pty {
    int master = -1;
    int slave = -1; // kept open by us, so the master never sees a hang-up of its own
    QString slaveName;
};

// A new pseudo-terminal in raw mode; both descriptors non-blocking and close-on-exec.
std::optional<Pty> openPty(QString* error);
// Make link a symbolic link to target, replacing an existing link (never a real file).
bool publishLink(const QString& link, const QString& target, QString* error);
// Remove link if it is a symbolic link to target.
void removeLink(const QString& link, const QString& target);
// An existing serial device, raw, 8N1 at baud.
int openDevice(const QString& device, int baud, QString* error);
void closeFd(int& fd);
// Write everything, waiting for room at most timeoutMs in all; false if it did not fit.
bool writeAll(int fd, const QByteArray& bytes, int timeoutMs = 500);

} // namespace krxsim::serialio
