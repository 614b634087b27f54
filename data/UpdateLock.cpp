/*
 * Holds at most one exclusive flock on the data folder's update lock file per object. The open
 * descriptor in m_fd is the lock itself: -1 means not held. tryLock sets m_fd only once the lock
 * is taken, and unlock or the destructor releases and closes it.
 */
#include "data/UpdateLock.h"
#include "core/DataFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

UpdateLock::~UpdateLock() { unlock(); }

bool UpdateLock::tryLock(const QString& dataFolder, QString* error) {
    // A second call while the lock is held succeeds without opening the file again.
    if (m_fd >= 0)
        return true;
    const QString file = DataFolder(dataFolder).updateLock();
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("The lock file %1 cannot be opened: %2").arg(QDir::toNativeSeparators(file), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of waiting. errno
    // is saved because close may change it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        ::close(fd);
        if (error)
            *error = why == EWOULDBLOCK ? QString::fromLatin1(kAnotherUpdateRunning)
                                        : QStringLiteral("The lock file %1 cannot be locked: %2")
                                              .arg(QDir::toNativeSeparators(file), QString::fromLocal8Bit(std::strerror(why)));
        return false;
    }
    m_fd = fd;
    return true;
}

void UpdateLock::unlock() {
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}
