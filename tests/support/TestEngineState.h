#pragma once
// The shared state of the test engine library: what a test asks the library's processors to do
// (levels, duplicate names and ids, failing set-ups, busy states, floods) and what they record
// (values set, MIDI pushed, blocks rendered, the order in which objects are freed). The test owns
// the record and binds it to the library, so it outlives the library's unloading.

#include <atomic>
#include <cstdint>

namespace TestEngine {

inline constexpr uint32_t kMaxParameters = 64;
inline constexpr uint32_t kMaxRecords = 8192;

enum EFreed : uint32_t
{
    kProcessorFreed = 1,
    kFactoryFreed = 2,
    kLibraryUnloaded = 3,
};

struct SetRecord
{
    uint32_t id;
    float value;
    uint64_t block; // index of the block that follows the call
};

struct MidiRecord
{
    uint8_t status, data1, data2;
    uint64_t block;
};

struct State
{
    // --- what the processors do --------------------------------------------------------------
    int32_t level = 9;
    uint32_t parameterCount = 8;
    int32_t duplicateNameA = -1; // two indexes that report one name
    int32_t duplicateNameB = -1;
    int32_t duplicateIdA = -1; // index B reports the id of index A
    int32_t duplicateIdB = -1;
    uint32_t valueCounts[kMaxParameters] = {}; // engine steps per parameter, 0 continuous
    int32_t dataParameter = -1; // index of a data parameter
    int32_t preDataParameter = -1; // index of a data parameter of the pre-processor
    uint32_t dataSize = 0;
    bool initFails = false;
    bool resetFails = false;
    bool processorFactoryNull = false;
    bool preFactory = false; // GetPreProcessorFactory answers a factory
    uint32_t preParameterCount = 4;
    bool prePresetLoading = true; // the pre-processor has "PresetLoading" as its last parameter
    bool busy = false;
    uint32_t fixedBlockSize = 0; // 0: about a millisecond, as the real engine
    uint32_t outputFlood = 0; // parameter packets handed out per block
    uint32_t messageFlood = 0; // data messages handed out per host block
    uint32_t messageSize = 16;
    uint32_t midiOutFlood = 0; // MIDI output events handed out per host block
    bool noMidiOutput = false;
    uint32_t inputCount = 0;
    uint32_t feedbackCount = 0;
    // The processor made n-th (from 0) sleeps this long in every block it renders (changed while
    // the part render thread runs, hence atomic).
    std::atomic<int32_t> slowProcessor { -1 };
    std::atomic<uint32_t> slowMicroseconds { 0 };

    // --- what they record ----------------------------------------------------------------------
    std::atomic<int32_t> liveProcessors { 0 };
    std::atomic<int32_t> madeProcessors { 0 };
    std::atomic<int32_t> liveFactories { 0 };
    std::atomic<uint64_t> blocks { 0 };
    std::atomic<uint32_t> setCount { 0 };
    SetRecord sets[kMaxRecords] = {};
    std::atomic<uint32_t> midiCount { 0 };
    MidiRecord midi[kMaxRecords] = {};
    std::atomic<uint32_t> freedCount { 0 };
    uint32_t freed[kMaxRecords] = {};
    // Live objects when the library was unloaded (-1 until it is).
    std::atomic<int32_t> processorsAtUnload { -1 };
    std::atomic<int32_t> factoriesAtUnload { -1 };
    std::atomic<bool> blockWithoutFlushedDenormals { false };
    std::atomic<uint32_t> lastFrameCount { 0 };
    float lastSampleRate = 0.0f;
    uint32_t dataSetCount = 0;
    uint32_t lastDataId = 0;
    unsigned char lastData[64] = {};
};

// Exported by the library: binds the test's state (null unbinds).
using BindFunction = void (*)(State*);
inline constexpr const char* kBindSymbol = "TestEngineBind";

} // namespace TestEngine
