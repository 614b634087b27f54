#pragma once
// UpdateLock: one update of a data folder at a time, across processes. The window's Update Data
// and Apply Daily Changes, the background updater and every quillmarsh-import take it before they
// change the licence data. It is an advisory lock (flock) on "update.lock" in the data folder: the
// system lets it go when the process ends, however it ends, so a killed run never leaves the
// folder locked.
// Collaborators: LicenceUpdater, HeadlessImport, the main window's data workflows.

#include <QString>

inline constexpr const char* kAnotherUpdateRunning = "Another update of this data folder is running";

class UpdateLock {
public:
    UpdateLock() = default;
    ~UpdateLock();
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;

    // Takes the lock without waiting. False with the reason in *error: kAnotherUpdateRunning when
    // another holds it, else why the lock file could not be used.
    bool tryLock(const QString& dataFolder, QString* error = nullptr);
    bool isLocked() const { return m_fd >= 0; }
    void unlock();

private:
    int m_fd = -1;
};
