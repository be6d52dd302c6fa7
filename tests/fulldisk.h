#ifndef FULLDISK_H
#define FULLDISK_H

#include <QtGlobal>

#include <csignal>

#include <sys/resource.h>

// While it lives, no file of this process may grow beyond `room` bytes, as on a disk with
// only that much room left. A write past it fails with EFBIG (SIGXFSZ is ignored rather
// than ending the test); files already larger stay as they are.
class FullDisk
{
public:
    explicit FullDisk(qint64 room)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_previousHandler = signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = { rlim_t(room), m_saved.rlim_max };
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        signal(SIGXFSZ, m_previousHandler);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool isActive() const { return m_active; }

private:
    rlimit m_saved = {};
    sighandler_t m_previousHandler = SIG_DFL;
    bool m_active = false;
};

#endif // FULLDISK_H
