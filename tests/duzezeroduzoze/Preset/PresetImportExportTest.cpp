#include "basictools/stlutils/utils.h"
#include "duzezeroduzoze/src/Preset/PresetArchive.h"
#include "duzezeroduzoze/src/Preset/PresetExport.h"
#include "duzezeroduzoze/src/Preset/PresetFiles.h"
#include "duzezeroduzoze/src/Preset/PresetImport.h"
#include "tests/duzezeroduzoze/Preset/PresetTestSupport.h"
#include "tests/support/LogCapture.h"
#include "ziptool/src/ZipFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Orvessa::DuzeZeroduzOze;
using Orvessa::CutAtCharacterBoundary;
using namespace PresetTest;
using TestSupport::LogCapture;
using TestSupport::ReadWholeFile;
using TestSupport::TempFolder;

namespace fs = std::filesystem;

namespace {

class PresetArchives : public ::testing::Test
{
protected:
    PresetArchives()
    {
        mManager.SetPresetsFolderMember(mPlace.Root());
        mManager.SetPackImagesFolder(Images());
    }

    std::string Images() const { return mPlace.Folder() / "images/packs"; }

    // An archive made entry by entry.
    std::string Zip(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& name = "in.zip")
    {
        Orvessa::ZipFile zip;
        for (const auto& [entry, bytes] : entries)
        {
            std::istringstream input(bytes);
            EXPECT_TRUE(zip.AddFile(entry, input));
        }
        std::ostringstream out;
        out << zip;
        return mPlace.Folder().Write(name, out.str());
    }

    static std::string Archive(PresetData preset, const std::vector<FileToImport>& files = {})
    {
        std::ostringstream out;
        WritePresetArchive(out, preset);
        if (!files.empty())
            WriteFileListArchive(out, files);
        return out.str();
    }

    bool ImportFile(const std::string& path, std::vector<PresetData>& presets, std::vector<PresetDataId>& failures,
                    std::string* error = nullptr, const InstallFilesFunction& install = {})
    {
        SImportPlaces places;
        places.mPackImagesFolder = [this] { return Images(); };
        places.mBankImageKey = "__Bank_Image";
        return Import(path, presets, failures, install, places, error);
    }

    ScopedPresetPlace mPlace;
    TestManager mManager;
};

std::vector<std::string> Names(const std::vector<PresetData>& presets)
{
    std::vector<std::string> names;
    for (const PresetData& preset : presets)
        names.push_back(preset.mId.mBankName + "/" + preset.mId.mName);
    return names;
}

} // namespace

TEST_F(PresetArchives, ExportThenImportCarriesPresetsBankImageAndExtraFiles)
{
    const std::string sample = mPlace.Folder().Write("library/kick.wav", std::string("RIFF\0\1\2", 7));
    mPlace.Folder().Write("images/packs/Bank.png", "png bytes");
    PresetData factory = MakePreset("Bank", "Zeta");
    factory.mId.mIsFactory = true;
    std::vector<PresetData> presets = { factory, MakePreset("Bank", "alpha"), MakePreset("Other", "Beta") };
    const std::string target = mPlace.Folder() / "out.zip";
    const ExportResult result = Export(
        target, presets,
        [&](const PresetData& preset, std::vector<FileToExport>& files) {
            if (preset.mId.mName == "Zeta")
                files.push_back({ sample, "Samples/kick.wav", {} });
        },
        [this] { return Images(); });
    ASSERT_TRUE(result.mSuccess) << result.mMessage;
    EXPECT_EQ(std::system(("unzip -tqq '" + target + "' >/dev/null 2>&1").c_str()), 0);

    std::vector<PresetData> imported = { MakePreset("Earlier", "Kept") };
    std::vector<PresetDataId> failures;
    std::vector<std::string> installed;
    ASSERT_TRUE(ImportFile(target, imported, failures, nullptr,
                           [&](PresetData& preset, std::vector<FileToImport>& files) {
                               for (FileToImport& file : files)
                               {
                                   installed.push_back(preset.mId.mName + ":" + file.mPath);
                                   file.mPath = mPlace.Folder() / ("installed/" + fs::path(file.mPath).filename().string());
                               }
                           }));
    EXPECT_TRUE(failures.empty());
    // Entry names sort byte-wise: capital letters before small ones.
    EXPECT_EQ(Names(imported), (std::vector<std::string> { "Earlier/Kept", "Bank/Zeta", "Bank/alpha", "Other/Beta" }));
    const PresetData& zeta = imported[1];
    EXPECT_FALSE(zeta.mId.mIsFactory);
    EXPECT_TRUE(zeta.mId.mOriginalFactory);
    EXPECT_EQ(zeta.mId.mOriginalPackName, "Bank");
    EXPECT_EQ(zeta.mId.mOriginalPresetName, "Zeta");
    EXPECT_EQ(zeta.mParamValues, factory.mParamValues);
    EXPECT_EQ(zeta.mDataValues, factory.mDataValues);
    EXPECT_EQ(installed, std::vector<std::string> { "Zeta:Samples/kick.wav" });
    EXPECT_EQ(ReadWholeFile(mPlace.Folder() / "installed/kick.wav"), std::string("RIFF\0\1\2", 7));
    EXPECT_EQ(ReadWholeFile(Images() + "/__Bank_Image"), "png bytes");

    // Every preset lands in the first preset's pack and the image takes the pack's name.
    imported.erase(imported.begin());
    mManager.AddPresetsToDataBase(imported, true);
    for (const char* name : { "Zeta", "alpha", "Beta" })
        EXPECT_TRUE(fs::exists(mPlace.Root() + "/Tarsyn V4/User/Bank/" + name)) << name;
    EXPECT_EQ(ReadWholeFile(Images() + "/Bank.png"), "png bytes");
    EXPECT_FALSE(fs::exists(Images() + "/__Bank_Image"));
}

TEST_F(PresetArchives, ArchivesThatCannotBeReadAreRefusedWhole)
{
    LogCapture log;
    std::vector<PresetData> presets;
    std::vector<PresetDataId> failures;
    std::string error;
    const std::string good = Zip({ { "Tarsyn/User/P/A", Archive(MakePreset("P", "A")) } }, "good.zip");
    const std::string bytes = ReadWholeFile(good);

    struct Case
    {
        std::string path;
        std::string message;
    };
    std::string corrupted = bytes;
    corrupted[40] ^= 0x20;
    fs::create_directories(mPlace.Folder() / "compress");
    std::ofstream(mPlace.Folder() / "compress/A") << std::string(500, 'a');
    const std::string compressed = mPlace.Folder() / "compressed.zip";
    ASSERT_EQ(std::system(("cd '" + mPlace.Folder() / "compress" + "' && zip -q -9 '" + compressed + "' A").c_str()), 0);
    const std::string big = mPlace.Folder() / "big.zip";
    {
        std::ofstream out(big, std::ios::binary);
        out << bytes;
    }
    fs::resize_file(big, kMaxImportArchiveBytes + 1);
    const Case cases[] = {
        { mPlace.Folder().Write("text.zip", "just some text"), "is not a preset archive" },
        { mPlace.Folder().Path(), "can only import regular files : " },
        { mPlace.Folder() / "missing.zip", "can only import regular files : " },
        { mPlace.Folder().Write("cut.zip", bytes.substr(0, bytes.size() - 30)), "is damaged" },
        { mPlace.Folder().Write("corrupt.zip", corrupted), "is damaged" },
        { compressed, "is damaged, compressed" },
        { big, "is larger than an import accepts" },
    };
    for (const Case& c : cases)
    {
        presets = { MakePreset("Earlier", "Kept") };
        error.clear();
        EXPECT_FALSE(ImportFile(c.path, presets, failures, &error)) << c.path;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.path << ": " << error;
        EXPECT_EQ(presets.size(), 1u);
    }
    EXPECT_TRUE(failures.empty());
}

TEST_F(PresetArchives, ABadPresetFailsAloneAndTheRestIsImported)
{
    LogCapture log({ "preset" });
    std::string future = Archive(MakePreset("P", "Future"));
    future.replace(future.find(" 0 7 0 7"), 8, " 0 10 0 7");
    const std::string absolute = Archive(MakePreset("P", "Absolute"), { { "/etc/evil", "x" } });
    const std::string climbing = Archive(MakePreset("P", "Climbing"), { { "Samples/../../evil", "x" } });
    const std::string path = Zip({ { "T/User/P/Future", future },
                                   { "T/User/P/Good", Archive(MakePreset("P", "Good")) },
                                   { "T/User/P/Absolute", absolute },
                                   { "T/User/P/Climbing", climbing },
                                   { "T/User/P/Spaces", Archive(MakePreset("   ", " ")) },
                                   { "T/User/P/Slash", Archive(MakePreset("P", "a/b")) } });
    std::vector<PresetData> presets;
    std::vector<PresetDataId> failures;
    const InstallFilesFunction install = [&](PresetData&, std::vector<FileToImport>& files) {
        for (FileToImport& file : files)
            file.mPath = mPlace.Folder() / ("installed/" + file.mPath);
    };
    ASSERT_TRUE(ImportFile(path, presets, failures, nullptr, install));
    EXPECT_EQ(Names(presets), std::vector<std::string> { "P/Good" });
    std::vector<std::string> failed;
    for (const PresetDataId& identity : failures)
        failed.push_back(identity.mName);
    EXPECT_EQ(failed, (std::vector<std::string> { "Absolute", "Climbing", "Future" }));
    EXPECT_FALSE(fs::exists("/etc/evil"));
    EXPECT_FALSE(fs::exists(mPlace.Folder() / "evil"));
    EXPECT_FALSE(fs::exists(mPlace.Folder() / "installed"));
    bool versionLogged = false;
    for (const std::string& line : log.Texts("error"))
        versionLogged = versionLogged || line.find("Couldn't import file: T/User/P/Future With error : PresetData version 10")
                                             != std::string::npos;
    EXPECT_TRUE(versionLogged);
}

TEST_F(PresetArchives, NamesAreTrimmedAndPacksCutAtACharacterBoundary)
{
    PresetData long30 = MakePreset(std::string(30, 'p'), " Padded ");
    PresetData accented = MakePreset(std::string(23, 'q') + "\xC3\xA9" + "rest", "Accent");
    const std::string path
        = Zip({ { "a", Archive(long30) }, { "b", Archive(accented) }, { "c", Archive(MakePreset("P", "One")) + "\n" } });
    std::vector<PresetData> presets;
    std::vector<PresetDataId> failures;
    ASSERT_TRUE(ImportFile(path, presets, failures));
    ASSERT_EQ(presets.size(), 3u);
    EXPECT_EQ(presets[0].mId.mBankName, std::string(24, 'p'));
    EXPECT_EQ(presets[0].mId.mName, "Padded");
    EXPECT_EQ(presets[1].mId.mBankName, std::string(23, 'q'));
    EXPECT_EQ(presets[2].mId.mName, "One");
    EXPECT_EQ(CutAtCharacterBoundary("ab\xE2\x82\xAC", 4), "ab");
    EXPECT_EQ(CutAtCharacterBoundary("ab\xE2\x82\xAC", 5), "ab\xE2\x82\xAC");
}

TEST_F(PresetArchives, ABankImageIsStoredInAFolderMadeForIt)
{
    std::ostringstream image;
    WriteFileListArchive(image, { { "Bank.png", "first" } });
    std::ostringstream later;
    WriteFileListArchive(later, { { "Z.png", "second" } });
    const std::string path = Zip({ { "Bank.png", image.str() }, { "Z.png", later.str() } });
    ASSERT_FALSE(fs::exists(Images()));
    std::vector<PresetData> presets;
    std::vector<PresetDataId> failures;
    ASSERT_TRUE(ImportFile(path, presets, failures));
    EXPECT_TRUE(presets.empty());
    EXPECT_EQ(ReadWholeFile(Images() + "/__Bank_Image"), "second");
}

TEST_F(PresetArchives, AFailedExportLeavesTheTargetUntouched)
{
    LogCapture log;
    const std::string target = mPlace.Folder().Write("existing.zip", "old archive");
    std::vector<PresetData> none;
    ExportResult result = Export(target, none, {}, [this] { return Images(); });
    EXPECT_FALSE(result.mSuccess);
    EXPECT_EQ(result.mMessage, "Cannot export an empty preset list");
    EXPECT_EQ(ReadWholeFile(target), "old archive");

    std::vector<PresetData> unsafe = { MakePreset("Fine", "A"), MakePreset("..", "B") };
    result = Export(target, unsafe, {}, [this] { return Images(); });
    EXPECT_FALSE(result.mSuccess);
    EXPECT_EQ(result.mMessage, "Cannot export preset B");
    EXPECT_EQ(ReadWholeFile(target), "old archive");

    std::vector<PresetData> presets = { MakePreset("Fine", "A") };
    result = Export(mPlace.Folder() / "no/such/folder/out.zip", presets, {}, [this] { return Images(); });
    EXPECT_FALSE(result.mSuccess);

    // Two presets of one entry name give one entry; the first stays.
    PresetData first = MakePreset("Fine", "A");
    PresetData second = MakePreset("Fine", "A");
    second.mParamValues["Cutoff"] = 0.9f;
    std::vector<PresetData> twins = { first, second };
    result = Export(target, twins, {}, [] { return std::string("/no/images"); });
    ASSERT_TRUE(result.mSuccess);
    std::vector<PresetData> imported;
    std::vector<PresetDataId> failures;
    ASSERT_TRUE(ImportFile(target, imported, failures));
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(imported[0].mParamValues.at("Cutoff"), 0.25f);
}

TEST_F(PresetArchives, ImportedPresetsGetFreeNamesInTheDatabase)
{
    RecordingBrowser& browser = mManager.Browser();
    browser.mPresets = { "Pack/One" };
    browser.mPacks = { "Pack", "Pack_1" };
    browser.mNames = { "One" };
    std::vector<PresetData> presets = { MakePreset("Pack", "One"), MakePreset("Elsewhere", "Two"),
                                        MakePreset("Pack", "Two") };
    presets[0].mId.mIsFactory = true;
    mManager.AddPresetsToDataBase(presets, true);
    EXPECT_EQ(Names(presets), (std::vector<std::string> { "Pack_2/One", "Pack_2/Two", "Pack_2/Two_1" }));
    EXPECT_FALSE(presets[0].mId.mIsFactory);
    EXPECT_EQ(browser.mRefreshes, std::vector<bool> { true });
    EXPECT_TRUE(fs::exists(mPlace.Root() + "/Tarsyn V4/User/Pack_2/Two_1"));

    // A numbered pack is renumbered from its base; a long one is cut to make room.
    RecordingBrowser& again = mManager.Browser();
    again.mPresets = { "Set_4/A", std::string(24, 'L') + "/B" };
    again.mPacks = { "Set_4", "Set_1", std::string(24, 'L') };
    std::vector<PresetData> numbered = { MakePreset("Set_4", "A") };
    mManager.AddPresetsToDataBase(numbered, true);
    EXPECT_EQ(numbered[0].mId.mBankName, "Set_2");
    std::vector<PresetData> longPack = { MakePreset(std::string(24, 'L'), "B") };
    for (int n = 1; n <= 9; ++n)
        again.mPacks.insert(std::string(22, 'L') + "_" + std::to_string(n));
    mManager.AddPresetsToDataBase(longPack, true);
    EXPECT_EQ(longPack[0].mId.mBankName, std::string(21, 'L') + "_10");
}

TEST_F(PresetArchives, TheLoadedPresetIsExportedWithItsCurrentValues)
{
    PresetData loaded = MakePreset("Pack", "Live");
    mManager.SetCurrentPreset(loaded, mPlace.Folder() / "x", 0);
    BasicParamTable::Get().Clear();
    BasicParamTable::Get().Set(3, { "Cutoff", "Cutoff", 0, 0.875f, std::nullopt });
    const std::string target = mPlace.Folder() / "live.zip";
    const ExportResult result = mManager.Export(target, { MakePreset("Pack", "Live") });
    BasicParamTable::Get().Clear();
    ASSERT_TRUE(result.mSuccess);
    std::vector<PresetData> imported;
    std::vector<PresetDataId> failures;
    ASSERT_TRUE(mManager.Import(target, imported, failures));
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(imported[0].mParamValues.at("Cutoff"), 0.875f);
}

TEST(PresetExportHelpers, InfoSuffixAndMarkerFiles)
{
    PresetDataId user("Pack", "Name", "Bass", "Me", 0);
    user.mInstrumentId = 72;
    EXPECT_EQ(GetPresetInfoJson(user, true),
              nlohmann::json({ { "path", "Tarsyn V4/User/Pack/Name" }, { "preset_name", "Name" }, { "type_name", "Bass" },
                               { "instrument_name", "Tarsyn" }, { "preset_modified", "1" } }));
    user.mIsFactory = true;
    EXPECT_EQ(GetPresetInfoJson(user, false), nlohmann::json({ { "path", "Tarsyn V4/Factory/Pack/Name" } }));

    const std::pair<std::string, std::string> suffixes[] = { { "Bass_12", "Bass" }, { "A_1_2", "A_1" },
                                                             { "Bass_1a", "Bass_1a" }, { "Bass_", "Bass_" },
                                                             { "Bass", "Bass" },   { "_7", "" } };
    for (const auto& [text, expected] : suffixes)
        EXPECT_EQ(StripNumericSuffix(text), expected) << text;

    TempFolder machine;
    EXPECT_FALSE(ReadSoundDesignModes(machine.Path()).mToolsPresent);
    machine.Write("Orvessa/validatormode.txt");
    EXPECT_TRUE(ReadSoundDesignModes(machine.Path()).mValidatorMode);
    machine.Write("Orvessa/sounddesignmode.txt", "0");
    SoundDesignModes modes = ReadSoundDesignModes(machine.Path());
    EXPECT_TRUE(modes.mToolsPresent);
    EXPECT_FALSE(modes.mSoundDesignMode);
    EXPECT_FALSE(modes.mValidatorMode);
    machine.Write("Orvessa/sounddesignmode.txt", "");
    EXPECT_TRUE(ReadSoundDesignModes(machine.Path()).mSoundDesignMode);
}
