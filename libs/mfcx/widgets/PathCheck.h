#pragma once
// The background half of the folder-name and file-name controls: one job per check describes the volume
// of the checked path (and asks an optional details provider) on a worker thread. The control and the
// worker share only the job; the control marks a superseded job cancelled and drops its results, and
// the results come back as queued calls on the user-interface thread, so the control never waits.

#include <QPointer>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace mfcx
{
// Answers a text about an existing path; it may look at the flag and give up early.
using PathDetailsProvider = std::function<QString(const QString& path, const std::atomic<bool>& cancelled)>;

struct SPathCheckJob;

// What receives a job's results on the user-interface thread.
class IPathCheckClient
{
public:
    virtual ~IPathCheckClient() = default;
    virtual void OnVolumeText(const std::shared_ptr<SPathCheckJob>& job) = 0;
    virtual void OnDetailsText(const std::shared_ptr<SPathCheckJob>& job) = 0;
    virtual void OnJobFinished(const std::shared_ptr<SPathCheckJob>& job) = 0;
};

struct SPathCheckJob
{
    QString path;
    // Whether the provider is asked: an existing folder for the folder control, a file for the file one.
    bool wantFolder = true;
    PathDetailsProvider detailsProvider;
    std::atomic<bool> cancelled{false};
    // Written by the worker before it reports them, read on the user-interface thread afterwards.
    QString volumeText;
    QString detailsText;
    // 0 done, 1 cancelled, 2 failed.
    int exitCode = 0;
    // Only ever read on the user-interface thread.
    QPointer<QObject> client;
    IPathCheckClient* clientInterface = nullptr;
};

// Starts a detached worker on the job; the results reach the client unless it is gone by then.
void StartPathCheck(const std::shared_ptr<SPathCheckJob>& job);
// The worker's body, run on the calling thread (tests and benchmarks).
void RunPathCheck(const std::shared_ptr<SPathCheckJob>& job);

// What a folder looked like at a check: a changed stamp counts as a change of the value.
struct SFolderStamp
{
    bool taken = false;
    std::int64_t folderCreated = 0;
    std::int64_t newestEntryCreated = 0;
    std::uint32_t entryCount = 0; // at most kStampEntries
    std::uint64_t volumeSerial = 0;
};
inline constexpr std::uint32_t kStampEntries = 100;
SFolderStamp TakeFolderStamp(const QString& folder);
bool StampsDiffer(const SFolderStamp& a, const SFolderStamp& b);

// Runs work on a worker thread and waits at most timeout for it, so a mount that hangs cannot block the
// user-interface thread. False when the file system did not answer in time or too many earlier probes
// are still stuck; the work then finishes on its own, so it must own everything it touches.
inline constexpr std::chrono::milliseconds kProbeTimeout{250};
bool RunBoundedProbe(std::function<void()> work, std::chrono::milliseconds timeout = kProbeTimeout);
// Probes started and not yet finished.
int GetOutstandingProbes();
// Tests: runs on the worker before each probe's work, to stand for a mount that hangs.
void SetProbeGateForTesting(std::function<void()> gate);

// A fingerprint of the mounted volumes; it changes when media are mounted or removed.
std::uint64_t GetMountsFingerprint();
} // namespace mfcx
