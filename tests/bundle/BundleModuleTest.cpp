// The built bundle as a host meets it: what its binary exports, loading and unloading it many
// times with nothing left behind, many instances, and a scan on a machine without a display.

#include "BundleSession.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace Steinberg;

namespace BundleModuleTest {

using BundleTest::kBinary;
using BundleTest::ModuleSession;

// The binary mapped read-only, for reading its symbol tables in place.
class MappedFile
{
public:
    explicit MappedFile(const std::string& path)
    {
        const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            return;
        struct stat status {};
        if (fstat(descriptor, &status) == 0 && status.st_size > 0)
        {
            void* data = mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0);
            if (data != MAP_FAILED)
            {
                mData = static_cast<const char*>(data);
                mSize = static_cast<size_t>(status.st_size);
            }
        }
        close(descriptor);
    }
    ~MappedFile()
    {
        if (mData != nullptr)
            munmap(const_cast<char*>(mData), mSize);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Calls `visit` with each symbol of the tables of type `tableType` (SHT_DYNSYM or SHT_SYMTAB)
    // and its name.
    template <typename Visit>
    void ForEachSymbol(uint32_t tableType, Visit&& visit) const
    {
        if (mSize < sizeof(Elf64_Ehdr))
            return;
        Elf64_Ehdr header;
        std::memcpy(&header, mData, sizeof(header));
        auto section = [&](size_t index) {
            Elf64_Shdr s;
            std::memcpy(&s, mData + header.e_shoff + index * sizeof(Elf64_Shdr), sizeof(s));
            return s;
        };
        for (size_t i = 0; i < header.e_shnum; ++i)
        {
            const Elf64_Shdr table = section(i);
            if (table.sh_type != tableType)
                continue;
            const char* names = mData + section(table.sh_link).sh_offset;
            for (size_t at = 0; at + sizeof(Elf64_Sym) <= table.sh_size; at += sizeof(Elf64_Sym))
            {
                Elf64_Sym symbol;
                std::memcpy(&symbol, mData + table.sh_offset + at, sizeof(symbol));
                visit(symbol, names + symbol.st_name);
            }
        }
    }

private:
    const char* mData = nullptr;
    size_t mSize = 0;
};

size_t CountEntries(const char* folder)
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

bool Mapped(const std::string& pathPart)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
    {
        if (line.find(pathPart) != std::string::npos)
            return true;
    }
    return false;
}

TEST(BundleBinary, ExportsOnlyTheHostEntryPointsAndNothingBoundProcessWide)
{
    const MappedFile binary(kBinary);
    std::set<std::string> exported;
    binary.ForEachSymbol(SHT_DYNSYM, [&](const Elf64_Sym& symbol, const char* name) {
        if (symbol.st_shndx != SHN_UNDEF && ELF64_ST_BIND(symbol.st_info) != STB_LOCAL
            && ELF64_ST_VISIBILITY(symbol.st_other) == STV_DEFAULT)
            exported.insert(name);
    });
    EXPECT_EQ(exported,
              (std::set<std::string> { "GetPluginFactory", "ModuleEntry", "ModuleExit", "VSTPluginMain" }));

    // A unique symbol would be shared with any other module defining it and pin the module in
    // memory after dlclose.
    std::vector<std::string> unique;
    for (uint32_t table : { SHT_DYNSYM, SHT_SYMTAB })
    {
        binary.ForEachSymbol(table, [&](const Elf64_Sym& symbol, const char* name) {
            if (ELF64_ST_BIND(symbol.st_info) == STB_GNU_UNIQUE)
                unique.emplace_back(name);
        });
    }
    EXPECT_TRUE(unique.empty()) << ::testing::PrintToString(unique);
}

TEST(BundleBinary, SitsInTheLinuxBundleLayoutWithItsDescriptionAndEngine)
{
    const std::filesystem::path bundle(TARSYN_BUNDLE_DIR);
    EXPECT_EQ(bundle.filename(), "Tarsyn V4.vst3");
    EXPECT_TRUE(std::filesystem::is_regular_file(bundle / "Contents/Resources/Tarsyn V4.xml"));
    EXPECT_TRUE(std::filesystem::is_regular_file(bundle / "Contents/x86_64-linux/libtarsynvProcessor.so"));
}

TEST(BundleModule, LoadsAndUnloadsFiftyTimesLeavingNoThreadDescriptorOrMapping)
{
    Vst::HostApplication host;
    const size_t threads = CountEntries("/proc/self/task");
    const size_t descriptors = CountEntries("/proc/self/fd");
    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE(round);
        {
            ModuleSession session;
            ASSERT_NE(session.Factory(), nullptr);
            EXPECT_EQ(session.Factory()->countClasses(), 2);
            // Every tenth round initialises it, which reads the description and starts its timers.
            const bool initialise = round % 10 == 0;
            IPtr<Vst::IComponent> component = session.CreateInstance(initialise ? &host : nullptr);
            ASSERT_TRUE(component);
            if (initialise)
            {
                EXPECT_EQ(component->terminate(), kResultOk);
            }
        }
        ASSERT_FALSE(Mapped(kBinary));
        ASSERT_EQ(dlopen(kBinary.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
        ASSERT_EQ(CountEntries("/proc/self/task"), threads);
        ASSERT_EQ(CountEntries("/proc/self/fd"), descriptors);
    }
}

TEST(BundleModule, EntryAndExitAreCountedAcrossHosts)
{
    void* handle = dlopen(kBinary.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(handle, "ModuleEntry"));
    auto exit = reinterpret_cast<bool (*)()>(dlsym(handle, "ModuleExit"));
    ASSERT_TRUE(entry != nullptr && exit != nullptr);
    EXPECT_TRUE(entry(handle));
    EXPECT_TRUE(entry(handle));
    EXPECT_TRUE(exit());
    EXPECT_TRUE(exit());
    // No entry left to end.
    EXPECT_FALSE(exit());
    EXPECT_EQ(dlclose(handle), 0);
}

TEST(BundleModule, TwoHundredInstancesComeAndGo)
{
    Vst::HostApplication host;
    ModuleSession session;
    ASSERT_NE(session.Factory(), nullptr);
    PClassInfo info;
    ASSERT_EQ(session.Factory()->getClassInfo(0, &info), kResultOk);
    for (int i = 0; i < 200; ++i)
    {
        void* object = nullptr;
        ASSERT_EQ(session.Factory()->createInstance(info.cid, Vst::IEditController::iid, &object), kResultOk);
        static_cast<Vst::IEditController*>(object)->release();
    }
    // And some alive together, initialised, as a host with many tracks holds them.
    std::vector<IPtr<Vst::IComponent>> alive;
    for (int i = 0; i < 8; ++i)
        alive.push_back(session.CreateInstance(&host));
    for (IPtr<Vst::IComponent>& component : alive)
        EXPECT_EQ(component->terminate(), kResultOk);
}

TEST(BundleModule, AScanWithoutADisplayReadsTheClassesAndOpensNoWindowSystem)
{
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display != nullptr ? display : "";
    unsetenv("DISPLAY");
    const bool x11Before = Mapped("libX11");
    {
        Vst::HostApplication host;
        ModuleSession session;
        ASSERT_NE(session.Factory(), nullptr);
        const int32 count = session.Factory()->countClasses();
        ASSERT_EQ(count, 2);
        for (int32 i = 0; i < count; ++i)
        {
            PClassInfo info;
            EXPECT_EQ(session.Factory()->getClassInfo(i, &info), kResultOk);
            EXPECT_STREQ(info.name, "Tarsyn V4");
        }
        IPtr<Vst::IComponent> component = session.CreateInstance(&host);
        ASSERT_TRUE(component);
        FUnknownPtr<Vst::IEditController> controller(component);
        ASSERT_TRUE(controller);
        EXPECT_GT(controller->getParameterCount(), 0);
        EXPECT_EQ(component->terminate(), kResultOk);
        // The window system is loaded on demand only; a scan must not need it.
        if (!x11Before)
        {
            EXPECT_FALSE(Mapped("libX11"));
        }
    }
    if (!saved.empty())
        setenv("DISPLAY", saved.c_str(), 1);
}

} // namespace BundleModuleTest
