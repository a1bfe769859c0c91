// The built engine library, loaded the way the bundle loads it: opened at run time, its factory
// looked up by name, and every processor driven only through the binary interface.

#include "engine/interface/IProcessorFactory.h"
#include "engine/interface/ProcessorInterface.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>
#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#if defined(TARSYN_ENGINE_LIBRARY)

using namespace Orvessa::Processor;

namespace {

constexpr uint32_t kParameterCount = 7269;
constexpr uint32_t kFirstOwnId = 7102;

struct HostLog : IProcessorHandler
{
    std::vector<std::string> lines;
    void LogMessage(const char* text, int32_t) override { lines.emplace_back(text); }
};

// The library opened privately, as the bundle opens it, and closed at the end of the test.
class EngineLibrary
{
public:
    EngineLibrary() : mHandle(dlopen(TARSYN_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {}
    ~EngineLibrary()
    {
        if (mHandle != nullptr)
        {
            EXPECT_EQ(dlclose(mHandle), 0) << dlerror();
        }
    }
    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;

    void* Handle() const { return mHandle; }
    void* Find(const char* symbol) const { return dlsym(mHandle, symbol); }

private:
    void* mHandle;
};

// Names of the symbols the library defines in its dynamic symbol table (what it exports).
std::vector<std::string> ExportedSymbols(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    if (image.size() < sizeof(Elf64_Ehdr))
        return names;
    Elf64_Ehdr header;
    std::memcpy(&header, image.data(), sizeof(header));
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return names;
    auto section = [&](size_t index) {
        Elf64_Shdr entry {};
        const size_t at = header.e_shoff + index * header.e_shentsize;
        if (index < header.e_shnum && at + sizeof(entry) <= image.size())
            std::memcpy(&entry, image.data() + at, sizeof(entry));
        return entry;
    };
    for (size_t i = 0; i < header.e_shnum; ++i)
    {
        const Elf64_Shdr symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM || symbols.sh_entsize != sizeof(Elf64_Sym))
            continue;
        const Elf64_Shdr strings = section(symbols.sh_link);
        for (size_t at = symbols.sh_offset; at + sizeof(Elf64_Sym) <= symbols.sh_offset + symbols.sh_size
             && at + sizeof(Elf64_Sym) <= image.size();
             at += sizeof(Elf64_Sym))
        {
            Elf64_Sym symbol;
            std::memcpy(&symbol, image.data() + at, sizeof(symbol));
            const unsigned binding = ELF64_ST_BIND(symbol.st_info);
            if (symbol.st_shndx == SHN_UNDEF || symbol.st_name == 0 || binding == STB_LOCAL)
                continue;
            const size_t nameAt = strings.sh_offset + symbol.st_name;
            if (nameAt < image.size())
                names.emplace_back(image.data() + nameAt, strnlen(image.data() + nameAt, image.size() - nameAt));
        }
    }
    return names;
}

struct Channels
{
    static constexpr uint32_t kCapacity = 1024;
    static constexpr float kUntouched = 7.0f;

    Channels()
    {
        for (auto& channel : store)
            channel.assign(kCapacity, kUntouched);
        for (size_t i = 0; i < store.size(); ++i)
            pointers[i] = store[i].data();
    }
    std::array<std::vector<float>, 5> store; // 2 outputs, then 3 feedback channels
    std::array<float*, 5> pointers {};
};

TEST(EngineLibrary, ExportsItsEntryPointAndNothingElseOfOurs)
{
    const std::vector<std::string> exported = ExportedSymbols(TARSYN_ENGINE_LIBRARY);
    ASSERT_FALSE(exported.empty()) << "no dynamic symbols read from " << TARSYN_ENGINE_LIBRARY;
    // The version script leaves nothing else global, and the toolchain adds no definitions of its
    // own (the sanitizer runtimes are separate shared libraries), so the allowed list is one name.
    const std::set<std::string> allowed = { "GetProcessorFactory" };
    for (const std::string& name : exported)
        EXPECT_TRUE(allowed.count(name) != 0) << "exported: " << name;
    EXPECT_EQ(std::count(exported.begin(), exported.end(), "GetProcessorFactory"), 1);
}

TEST(EngineLibrary, LoadsAndRunsThroughTheInterfaceOnly)
{
    EngineLibrary library;
    ASSERT_NE(library.Handle(), nullptr) << dlerror();
    auto getFactory = reinterpret_cast<GetProcessorFactoryFunction>(library.Find(kGetProcessorFactorySymbol));
    ASSERT_NE(getFactory, nullptr);
    EXPECT_EQ(library.Find(kGetPreProcessorFactorySymbol), nullptr);

    IProcessorFactory* factory = getFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_STREQ(factory->version, "4.3.4.6366");
    EXPECT_STREQ(factory->vendor, "Orvessa");
    EXPECT_STREQ(factory->name, "Tarsyn V4");
    EXPECT_EQ(factory->GetInterfaceVersion(), 9u);

    // The allocation counter reaches into the library: creating a processor there is seen.
    size_t creationAllocations = 0;
    {
        Orvessa::Test::ScopedAllocationCheck check;
        IProcessor* counted = factory->CreateProcessor();
        creationAllocations = check.Allocations();
        delete counted;
    }
    EXPECT_GT(creationAllocations, 0u);

    auto* processor = static_cast<IProcessor_V9*>(factory->CreateProcessor());
    ASSERT_NE(processor, nullptr);
    ASSERT_EQ(processor->GetInfo()->version, 9);
    Info_V6* info = processor->GetInfoV6();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mParameterNumber, 0) << "no parameters before Init";
    EXPECT_EQ(info->outputCount, 2);
    EXPECT_EQ(info->inputCount, 0);
    EXPECT_EQ(info->feedbackCount, 3);
    EXPECT_EQ(info->minSampleRate, 44100.0f);
    EXPECT_EQ(info->maxSampleRate, 384000.0f);

    // The sample-rate change: block size first, written back, then the rate.
    float rate = 48000.0f;
    const uint32_t blockSize = processor->GetBlockSize(rate);
    ASSERT_EQ(blockSize, 48u);
    info->blockSize = static_cast<int32_t>(blockSize);
    ASSERT_TRUE(processor->SetSampleRate(&rate));
    EXPECT_EQ(processor->GetLatency(), 48u);

    HostLog host;
    ASSERT_TRUE(processor->Init(&host));
    ASSERT_EQ(processor->GetParameterCount(), kParameterCount);
    EXPECT_EQ(info->mParameterNumber, static_cast<int32_t>(kParameterCount));

    std::vector<std::string> names;
    std::set<std::string> distinct;
    for (uint32_t index = 0; index < kParameterCount; ++index)
    {
        ParameterInfo parameter;
        uint32_t id = 0xFFFFFFFFu;
        ASSERT_TRUE(processor->GetParameterInfoByIndex(index, id, &parameter)) << index;
        EXPECT_EQ(id, index);
        ASSERT_NE(std::memchr(parameter.name, '\0', sizeof(parameter.name)), nullptr);
        names.emplace_back(parameter.name);
        EXPECT_FALSE(names.back().empty()) << index;
        distinct.insert(names.back());
        EXPECT_EQ(parameter.kind, index == kParameterCount - 1 ? kParameterKindData : kParameterKindValue) << index;
    }
    EXPECT_EQ(distinct.size(), names.size()) << "the bundle binds parameters by name";
    const std::vector<std::string> firstOwn = { "VST3_PitchBend", "VST3_CtrlModWheel", "VST3_CtrlSustainOnOff",
        "VST3_CtrlAllNotesOff", "VST3_AfterTouch", "Panic", "PresetLoading", "GUI Visible", "Synth_Master_Volume",
        "MPE_Enabled", "MPE_PitchRange", "MPE_SlideMode", "MPE_GlobalBrightness", "MTS_HasMaster", "MTS_Retuning_Mode",
        "VU_LevelLeft", "VU_LevelRight" };
    for (size_t i = 0; i < firstOwn.size(); ++i)
        EXPECT_EQ(names[kFirstOwnId + i], firstOwn[i]);
    EXPECT_EQ(names[7267], "ToolTipUpdate");
    EXPECT_EQ(names[7268], "ToolTipText");
    uint32_t id = 0;
    ParameterInfo beyond;
    EXPECT_FALSE(processor->GetParameterInfoByIndex(kParameterCount, id, &beyond));

    // Parameter values round-trip; unknown ids fail.
    EXPECT_TRUE(processor->SetParameterValue(5000, 0.25f));
    EXPECT_TRUE(processor->SetParameterValue(kFirstOwnId + 9, 1.0f)); // MPE_Enabled
    float value = -2.0f;
    EXPECT_TRUE(processor->GetParameterValue(5000, value));
    EXPECT_EQ(value, 0.25f);
    EXPECT_TRUE(processor->GetParameterValue(kFirstOwnId + 9, value));
    EXPECT_EQ(value, 1.0f);
    value = 0.5f;
    EXPECT_FALSE(processor->GetParameterValue(kParameterCount, value));
    EXPECT_FALSE(processor->SetParameterValue(kParameterCount, 0.5f));

    // A preset load, then many blocks with MIDI and the editor open.
    processor->SetParameterValue(kFirstOwnId + 6, 1.0f);
    processor->SetParameterValue(kFirstOwnId + 6, 0.0f);
    processor->SetParameterValue(kFirstOwnId + 7, 1.0f);
    Channels channels;
    ProcessContext context {};
    context.outputs = channels.pointers.data();
    context.outputCount = 2;
    context.feedback = channels.pointers.data() + 2;
    context.feedbackCount = 3;
    context.frameCount = blockSize;
    context.tempo = 120.0f;
    for (int block = 0; block < 400; ++block)
    {
        const ProcessEvent note = ProcessEvent::Midi(block % 2 == 0 ? 0x90 : 0x80, 60, 100);
        context.positionBeats = static_cast<float>(block) * 0.1f;
        ParameterPacket* packets = nullptr;
        int32_t count = -1;
        bool ok = false;
        // The whole per-block conversation of the bundle, through the library's own code.
        EXPECT_NO_ALLOCATION(ok = processor->ClearInputEvents()
                && processor->SetParameterValue(7000, static_cast<float>(block % 10) / 10.0f)
                && processor->EndParameterInput() && processor->PushMidiMessage(&note)
                && processor->ProcessV9(&context),
            processor->TakeOutputEvents(packets, count));
        ASSERT_TRUE(ok) << "block " << block;
        ASSERT_GE(count, 0);
        ASSERT_EQ(context.midiOutCount, 0u);
        for (size_t channel = 0; channel < channels.store.size(); ++channel)
        {
            const std::vector<float>& samples = channels.store[channel];
            for (uint32_t i = 0; i < blockSize; ++i)
                ASSERT_EQ(samples[i], 0.0f) << "channel " << channel << " sample " << i << " block " << block;
            ASSERT_EQ(samples[blockSize], Channels::kUntouched) << "wrote past the block";
        }
    }
#if defined(__x86_64__)
    // Whatever the host's denormal settings, it gets them back unchanged.
    const uint32_t original = _mm_getcsr();
    for (const uint32_t host : { original & ~0x8040u, original | 0x8040u })
    {
        _mm_setcsr(host);
        const bool processed = processor->ProcessV9(&context);
        const uint32_t after = _mm_getcsr();
        _mm_setcsr(original);
        EXPECT_TRUE(processed);
        EXPECT_EQ(after, host);
    }
#endif

    DataPacket* dataPackets = nullptr;
    int32_t dataCount = -1;
    EXPECT_FALSE(processor->TakeParameterPackets(dataPackets, dataCount));
    EXPECT_EQ(dataCount, 0);
    EXPECT_TRUE(processor->SetParameterValue(7267, 12.0f));
    ASSERT_TRUE(processor->TakeParameterPackets(dataPackets, dataCount));
    ASSERT_EQ(dataCount, 1);
    EXPECT_EQ(dataPackets[0].id, 7268u);
    EXPECT_EQ(dataPackets[0].size, 256u);

    delete processor;
    delete factory;
    EXPECT_TRUE(host.lines.empty()) << host.lines.front();
}

TEST(EngineLibrary, ProcessorsAndFactoriesAreIndependent)
{
    EngineLibrary library;
    ASSERT_NE(library.Handle(), nullptr) << dlerror();
    auto getFactory = reinterpret_cast<GetProcessorFactoryFunction>(library.Find(kGetProcessorFactorySymbol));
    ASSERT_NE(getFactory, nullptr);
    IProcessorFactory* first = getFactory();
    IProcessorFactory* second = getFactory();
    ASSERT_NE(first, second);

    IProcessor* a = first->CreateProcessor();
    IProcessor* b = first->CreateProcessor();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The processors outlive the factory that made them.
    delete first;
    a->SetParameterValue(100, 0.75f);
    b->SetParameterValue(100, 0.125f);
    float value = 0.0f;
    EXPECT_TRUE(a->GetParameterValue(100, value));
    EXPECT_EQ(value, 0.75f);
    EXPECT_TRUE(b->GetParameterValue(100, value));
    EXPECT_EQ(value, 0.125f);
    delete a;
    delete b;
    delete second;
}

} // namespace

#endif
