#pragma once
// Stand-in for the microtuning client library: the library is loaded at run time from a
// configurable absolute path and its entry points are looked up by name. Whatever is missing
// (the library, or any one entry) reads as "no tuning master": equal temperament, no filtering.

#include <memory>
#include <string>

namespace Orvessa::Platform {

inline constexpr const char* kMtsLibraryDefaultPath = "/usr/local/lib/libMTS.so";
// Environment variable that points the engine at another client library (an absolute path).
inline constexpr const char* kMtsLibraryPathVariable = "TARSYN_MTS_LIBRARY";

// The library's entry points as this engine calls them (C linkage). Notes are 0..127, MIDI
// channels 0..15; a tuning table is 128 frequencies in hertz, indexed by note.
struct MtsEntryPoints
{
    void (*registerClient)() = nullptr;                                   // "MTS_RegisterClient"
    void (*deregisterClient)() = nullptr;                                 // "MTS_DeregisterClient"
    bool (*hasMaster)() = nullptr;                                        // "MTS_HasMaster"
    bool (*shouldFilterNote)(int note, int channel) = nullptr;            // "MTS_ShouldFilterNote"
    bool (*shouldFilterNoteMultiChannel)(int note, int channel) = nullptr; // "MTS_ShouldFilterNoteMultiChannel"
    const double* (*getTuningTable)() = nullptr;                          // "MTS_GetTuningTable"
    const double* (*getMultiChannelTuningTable)(int channel) = nullptr;   // "MTS_GetMultiChannelTuningTable"
    bool (*useMultiChannelTuning)(int channel) = nullptr;                 // "MTS_UseMultiChannelTuning"
    const char* (*getScaleName)() = nullptr;                              // "MTS_GetScaleName"
};

// The path the next client loads from: the setter's path, else $TARSYN_MTS_LIBRARY, else the
// default. Only absolute paths count: a relative one would name a file in whatever working
// directory the host happens to have.
std::string MtsLibraryPath();
// An empty path removes the override; a relative one is refused (false, nothing changed).
bool SetMtsLibraryPath(const std::string& path);

// One loaded client library, shared by every client that loads the same path; unloaded with
// its last client.
class MtsClientLibrary
{
public:
    // Null, with the loader's reason in `error` when given, for a relative path or a file that
    // does not load.
    static std::shared_ptr<const MtsClientLibrary> Acquire(const std::string& path, std::string* error = nullptr);

    ~MtsClientLibrary();
    MtsClientLibrary(const MtsClientLibrary&) = delete;
    MtsClientLibrary& operator=(const MtsClientLibrary&) = delete;

    const MtsEntryPoints& Entries() const { return mEntries; }
    const std::string& Path() const { return mPath; }

private:
    MtsClientLibrary(void* handle, std::string path);

    void* mHandle;
    std::string mPath;
    MtsEntryPoints mEntries;
};

// One registered client: registers on construction and deregisters on destruction, when the
// library offers those entries. The queries never allocate, lock or throw (audio thread).
class MtsClient
{
public:
    // The library at MtsLibraryPath().
    MtsClient();
    // Null: a client without a library.
    explicit MtsClient(std::shared_ptr<const MtsClientLibrary> library);
    ~MtsClient();
    MtsClient(const MtsClient&) = delete;
    MtsClient& operator=(const MtsClient&) = delete;

    bool IsLoaded() const { return mLibrary != nullptr; }
    // Why no library was loaded; empty when one was.
    const std::string& LoadError() const { return mLoadError; }
    // True only when the library answers that a tuning master is present.
    bool HasMaster() const;
    // True when the library offers its (single-channel) tuning table entry.
    bool HasTuningTable() const;
    // The library's answer; false without the entry or for a channel outside 0..15.
    bool UsesMultiChannelTuning(int channel) const;
    // The library's note filter: the multi-channel one when the channel uses multi-channel
    // tuning, else the single one. A missing entry answers false.
    bool ShouldFilterNote(int note, int channel) const;
    // The note's frequency from the channel's table (multi-channel tuning) or the common one;
    // equal temperament (A4 = 440 Hz) without a table, for a note outside 0..127, or when the
    // table's entry is no usable frequency (not above 0 Hz, above 100 kHz, NaN or infinite).
    double GetNoteFrequency(int note, int channel) const;
    // Empty when the library names no scale.
    std::string GetScaleName() const;

    // Twelve-tone equal temperament with A4 (note 69) at 440 Hz.
    static double EqualTemperedFrequency(int note);
    // A table entry the engine can play: above 0 Hz and at most 100 kHz.
    static bool IsUsableFrequency(double hertz);

private:
    void Register();
    const double* TableFor(int channel) const;

    std::shared_ptr<const MtsClientLibrary> mLibrary;
    std::string mLoadError;
    // Copied from the library so that a query is one pointer test away from its call.
    MtsEntryPoints mEntries;
};

} // namespace Orvessa::Platform
