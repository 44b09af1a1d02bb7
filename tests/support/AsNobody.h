#pragma once
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

// The tests run as root, who may open every device. While this lives, files are
// opened with the rights of the user nobody (the effective ids change, so root
// takes them back afterwards); ok() is false where the process is not root.
class AsNobody
{
public:
    static constexpr uid_t Nobody = 65534;

    AsNobody()
        : root_(::geteuid() == 0), ok_(root_ && ::setegid(Nobody) == 0 && ::seteuid(Nobody) == 0)
    {
    }
    ~AsNobody()
    {
        if (!root_) return;
        [[maybe_unused]] const int u = ::seteuid(0);
        [[maybe_unused]] const int g = ::setegid(0);
    }
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;

    bool ok() const { return ok_; }

    // A device only its owner may open: root's, so nobody is refused.
    static bool RootOnly(const QString& path)
    {
        return ::chown(path.toLocal8Bit().constData(), 0, 0) == 0 &&
               ::chmod(path.toLocal8Bit().constData(), 0600) == 0;
    }

private:
    bool root_;
    bool ok_;
};
