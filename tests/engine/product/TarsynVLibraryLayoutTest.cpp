// The instrument's parameter list as the plug-in sees it: the built engine library opened at run
// time and every parameter read through the binary interface only.

#include "TarsynVLayoutTable.h"
#include "engine/interface/IProcessorFactory.h"
#include "engine/interface/ProcessorInterface.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <set>
#include <string>
#include <vector>

#if defined(TARSYN_ENGINE_LIBRARY)

using namespace Orvessa::Processor;

namespace {

struct HostLog : IProcessorHandler
{
    std::vector<std::string> lines;
    void LogMessage(const char* text, int32_t) override { lines.emplace_back(text); }
};

// One processor of the library, opened as the bundle opens it.
class LibraryProcessor
{
public:
    LibraryProcessor() : mHandle(dlopen(TARSYN_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL))
    {
        if (mHandle == nullptr)
            return;
        auto getFactory = reinterpret_cast<GetProcessorFactoryFunction>(dlsym(mHandle, kGetProcessorFactorySymbol));
        mFactory = getFactory != nullptr ? getFactory() : nullptr;
        mProcessor = mFactory != nullptr ? static_cast<IProcessor_V9*>(mFactory->CreateProcessor()) : nullptr;
        if (mProcessor != nullptr)
            mProcessor->Init(&mHost);
    }
    ~LibraryProcessor()
    {
        delete mProcessor;
        delete mFactory;
        if (mHandle != nullptr)
            dlclose(mHandle);
    }
    LibraryProcessor(const LibraryProcessor&) = delete;
    LibraryProcessor& operator=(const LibraryProcessor&) = delete;

    IProcessor_V9* operator->() const { return mProcessor; }
    explicit operator bool() const { return mProcessor != nullptr; }
    const HostLog& Host() const { return mHost; }

    float Value(uint32_t id)
    {
        float value = -2.0f;
        EXPECT_TRUE(mProcessor->GetParameterValue(id, value)) << id;
        return value;
    }

private:
    void* mHandle;
    IProcessorFactory* mFactory = nullptr;
    IProcessor_V9* mProcessor = nullptr;
    HostLog mHost;
};

TEST(TarsynVLibraryLayout, ReportsEveryParameterUnderItsName)
{
    LibraryProcessor processor;
    ASSERT_TRUE(processor) << dlerror();
    ASSERT_EQ(processor->GetParameterCount(), TarsynVLayout::kParameterCount);

    std::vector<std::string> names;
    for (uint32_t index = 0; index < TarsynVLayout::kParameterCount; ++index)
    {
        ParameterInfo info;
        uint32_t id = 0;
        ASSERT_TRUE(processor->GetParameterInfoByIndex(index, id, &info)) << index;
        ASSERT_EQ(id, index);
        names.emplace_back(info.name);
        EXPECT_FALSE(names.back().empty()) << index;
    }
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << "names must be unique";

    const std::vector<std::string> own = TarsynVLayout::OwnNames();
    ASSERT_EQ(TarsynVLayout::kFirstOwnId + own.size(), TarsynVLayout::kParameterCount);
    for (size_t i = 0; i < own.size(); ++i)
        EXPECT_EQ(names[TarsynVLayout::kFirstOwnId + i], own[i]) << TarsynVLayout::kFirstOwnId + i;
    for (const auto& [index, name] : TarsynVLayout::ModuleNames())
        EXPECT_EQ(names[index], name) << index;

    ParameterInfo beyond;
    uint32_t id = 0;
    EXPECT_FALSE(processor->GetParameterInfoByIndex(TarsynVLayout::kParameterCount, id, &beyond));
    EXPECT_TRUE(processor.Host().lines.empty()) << processor.Host().lines.front();
}

TEST(TarsynVLibraryLayout, StartsAtItsInitialValuesAndForwardsLinkedWrites)
{
    LibraryProcessor processor;
    ASSERT_TRUE(processor) << dlerror();

    for (const auto& [id, value] : TarsynVLayout::InitialValues())
        EXPECT_NEAR(processor.Value(id), value, 1e-6f) << id;
    for (uint32_t id = 7135; id < 7167; ++id)
        EXPECT_EQ(processor.Value(id), 0.0f) << id;
    for (uint32_t id = 7167; id < 7267; ++id)
        EXPECT_EQ(processor.Value(id), 0.0f) << id;

    float value = 0.05f;
    for (const auto& [source, targets] : TarsynVLayout::Links())
    {
        value += 0.05f;
        ASSERT_TRUE(processor->SetParameterValue(source, value));
        for (uint32_t target : targets)
            EXPECT_EQ(processor.Value(target), value) << source << " -> " << target;
    }
    // The other way round nothing is forwarded.
    ASSERT_TRUE(processor->SetParameterValue(138, 0.125f));
    EXPECT_NE(processor.Value(7178), 0.125f);
    EXPECT_NE(processor.Value(114), 0.125f);
}

TEST(TarsynVLibraryLayout, PreparingCentresThePitchWheel)
{
    LibraryProcessor processor;
    ASSERT_TRUE(processor) << dlerror();
    EXPECT_EQ(processor.Value(7102), 0.0f);
    float rate = 48000.0f;
    processor->GetInfoV6()->blockSize = static_cast<int32_t>(processor->GetBlockSize(rate));
    ASSERT_TRUE(processor->SetSampleRate(&rate));
    EXPECT_EQ(processor.Value(7102), 0.5f);
    EXPECT_EQ(processor.Value(7110), 1.0f);
}

} // namespace

#endif
