#include "duzezeroduzoze/src/Preset/PresetArchive.h"
#include "duzezeroduzoze/src/Preset/PresetCompare.h"
#include "duzezeroduzoze/src/Preset/PresetFiles.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetTaxonomy.h"
#include "tests/duzezeroduzoze/Preset/PresetTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Orvessa::DuzeZeroduzOze;
using namespace PresetTest;
using TestSupport::LogCapture;
using TestSupport::ReadWholeFile;
using TestSupport::TempFolder;

namespace fs = std::filesystem;

namespace {

bool AnyContains(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines)
    {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

std::string Archive(PresetData preset)
{
    std::ostringstream out;
    WritePresetArchive(out, preset);
    return out.str();
}

} // namespace

TEST(PresetFiles, AWrittenPresetReadsBackEqualAndPassesTheHeaderCheck)
{
    TempFolder folder;
    const std::string path = folder / "Tarsyn V4/User/Pack/Bass";
    PresetData written = MakePreset("Pack", "Bass");
    ASSERT_TRUE(WritePresetFile(path, written));
    PresetData read;
    ASSERT_TRUE(ReadPresetFile(path, read, kReadCheckFileSystem));
    EXPECT_TRUE(PresetDataEquals(read, written));
    ValidationReport report;
    EXPECT_EQ(CheckPresetFileHeader(report, path), 7);
    EXPECT_TRUE(report.GetFindings().empty());
}

TEST(PresetFiles, WritingOverAPresetReplacesItWholeAndLogsIt)
{
    TempFolder folder;
    const std::string path = folder / "User/Pack/Bass";
    PresetData first = MakePreset("Pack", "Bass");
    ASSERT_TRUE(WritePresetFile(path, first));
    LogCapture log({ "preset" });
    PresetData second = MakePreset("Pack", "Bass");
    second.mParamValues["Cutoff"] = 0.5f;
    ASSERT_TRUE(WritePresetFile(path, second));
    EXPECT_TRUE(AnyContains(log.Texts("info"), "Writing preset to a file that already exists.\"" + path + "\""));
    EXPECT_EQ(ReadWholeFile(path), Archive(second));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "User/Pack"), fs::directory_iterator()), 1);
}

TEST(PresetFiles, AFailedWriteLeavesTheOldFileByteForByte)
{
    TempFolder folder;
    const std::string path = folder / "User/Pack/Bass";
    PresetData original = MakePreset("Pack", "Bass");
    ASSERT_TRUE(WritePresetFile(path, original));
    const std::string before = ReadWholeFile(path);
    LogCapture log;

    // A value that eight significant digits cannot carry within the tolerance reads back different.
    PresetData lossy = MakePreset("Pack", "Bass");
    lossy.mParamValues["Cutoff"] = 1000.00006f;
    EXPECT_FALSE(WritePresetFile(path, lossy));
    EXPECT_TRUE(AnyContains(log.Texts("error"), "error while writing preset p : Bass"));
    EXPECT_EQ(ReadWholeFile(path), before);

    EXPECT_FALSE(WritePresetFile("", lossy));
    EXPECT_TRUE(AnyContains(log.Texts("error"), "Couldn't write preset file, empty path"));
    // A pack folder that is a file cannot hold a preset.
    EXPECT_FALSE(WritePresetFile(path + "/Inside", original));
    EXPECT_EQ(ReadWholeFile(path), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "User/Pack"), fs::directory_iterator()), 1);
}

TEST(PresetFiles, ReadingMissingOrDamagedFilesFailsWithItsMessage)
{
    TempFolder folder;
    LogCapture log;
    PresetData untouched = MakePreset("Keep", "Me");
    EXPECT_FALSE(ReadPresetFile(folder / "missing", untouched, 0));
    EXPECT_TRUE(AnyContains(log.Texts("error"), "Could not read preset. File not found: \"" + folder / "missing" + "\""));
    EXPECT_EQ(untouched.mId.mName, "Me");

    PresetDataId identity;
    EXPECT_FALSE(ReadPresetId(folder / "missing", identity, 0));
    EXPECT_TRUE(AnyContains(log.Texts("error"), "Invalid preset : could not read data \"" + folder / "missing"
                                                    + "\" with error : input stream error"));

    const std::string text = Archive(MakePreset("Pack", "Bass"));
    const std::string truncated = folder.Write("User/Pack/Cut", text.substr(0, text.size() / 2));
    PresetData read;
    EXPECT_FALSE(ReadPresetFile(truncated, read, 0));
    EXPECT_TRUE(AnyContains(log.Texts("error"), "Invalid preset : could not read data \"" + truncated
                                                    + "\" with error : input stream error"));
    const std::string future = folder.Write("User/Pack/Future", "22 serialization::archive 10 0 10 0 7");
    EXPECT_FALSE(ReadPresetFile(future, read, 0));
    EXPECT_TRUE(AnyContains(log.Texts("error"), "PresetData version 10 is too high. Can't read preset."));
}

TEST(PresetFiles, FileErrorsAreLoggedWithTheirExactMessages)
{
    TempFolder folder;
    LogCapture log;
    const auto lastError = [&] { return log.Texts("error").empty() ? std::string() : log.Texts("error").back(); };
    const auto endsWith = [](const std::string& text, const std::string& end) {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    };

    struct ReadCase
    {
        const char* mName;
        std::string mContent;
        bool mIdentityOnly;
        std::string mError;
    };
    const std::vector<ReadCase> reads = {
        { "HeaderOnly", "22 serialization::archive 10", false, "input stream error" },
        { "HeaderOnlyIdentity", "22 serialization::archive 10", true, "input stream error" },
        { "NewerLibrary", "22 serialization::archive 11 0 7 0 7", false, "unsupported version" },
        { "Version10Identity", "22 serialization::archive 10 0 10 0 7", true,
          "PresetData version 10 is too high. Can't read preset." },
        { "OtherSignature", "22 serialization::archivX 10 0 7", true, "invalid signature" },
    };
    for (const ReadCase& c : reads)
    {
        SCOPED_TRACE(c.mName);
        const std::string path = folder.Write(std::string("User/A&B \"q\"/") + c.mName, c.mContent);
        PresetData data;
        PresetDataId identity;
        EXPECT_FALSE(c.mIdentityOnly ? ReadPresetId(path, identity, 0) : ReadPresetFile(path, data, 0));
        // Reading shows the path plain between quotes: no ampersand is added.
        EXPECT_TRUE(endsWith(lastError(), "Invalid preset : could not read data \"" + path + "\" with error : " + c.mError))
            << lastError();
    }

    // A file name the file system takes, but no file beside it: the write cannot even open.
    const std::string folderName = folder / "User/R&D \"x\"";
    const std::string longPath = folderName + "/" + std::string(250, 'n');
    PresetData preset = MakePreset("R&D \"x\"", std::string(250, 'n'));
    EXPECT_FALSE(WritePresetFile(longPath, preset));
    const std::vector<std::string> errors = log.Texts("error");
    ASSERT_GE(errors.size(), 2u);
    EXPECT_TRUE(endsWith(errors[errors.size() - 2],
                         "could not reopen preset for save for error checking permissions: " + longPath));
    EXPECT_TRUE(endsWith(errors.back(), "Failed to write data to \"" + folder.Path() + "/User/R&&D &\"x&\"/"
                                            + std::string(250, 'n') + "\" with error : output stream error"))
        << errors.back();
    EXPECT_FALSE(fs::exists(longPath));
    EXPECT_EQ(std::distance(fs::directory_iterator(folderName), fs::directory_iterator()), 0);
}

TEST(PresetFiles, TheFileSystemCheckRepairsNameAndPackFromThePlaceOnDisk)
{
    TempFolder folder;
    PresetData stored = MakePreset("Z-pack", "Z");
    const std::string path = folder.Write("User/Y/X", Archive(stored));
    PresetData read;
    ASSERT_TRUE(ReadPresetFile(path, read, kReadCheckFileSystem));
    EXPECT_EQ(read.mId.mName, "X");
    EXPECT_EQ(read.mId.mBankName, "Y");
    PresetDataId rewritten;
    ASSERT_TRUE(ReadPresetId(path, rewritten, 0));
    EXPECT_EQ(rewritten.mName, "X");
    EXPECT_EQ(rewritten.mBankName, "Y");

    // A playlist preset keeps its pack; a matching file is never rewritten.
    PresetData playlist = MakePreset("Elsewhere", "P");
    playlist.mId.mPlaylistPreset = 3;
    const std::string playlistPath = folder.Write("Playlists/List/P", Archive(playlist));
    const std::string before = ReadWholeFile(playlistPath);
    PresetDataId identity;
    ASSERT_TRUE(ReadPresetId(playlistPath, identity, kReadCheckFileSystem));
    EXPECT_EQ(identity.mBankName, "Elsewhere");
    EXPECT_EQ(ReadWholeFile(playlistPath), before);
}

TEST(PresetFiles, VariationIndexesAreDerivedFromTheSelectingParameter)
{
    PresetTaxonomy taxonomy = PresetTaxonomy::Default();
    taxonomy.mVariations[9] = { "Model", { "A", "B", "C", "D" }, true };
    taxonomy.mVariations[8] = { "Model", { "A", "B", "C" }, true };
    PresetTaxonomy::Install(taxonomy);
    struct Case
    {
        int32_t instrument;
        float value;
        int32_t expected;
    };
    const Case cases[] = { { 9, 1.0f, 3 }, { 8, 0.5f, 1 }, { 9, 0.0f, 0 }, { 72, 0.7f, 0 } };
    for (const Case& c : cases)
    {
        PresetData preset = MakePreset("P", "N", c.instrument);
        preset.mId.mVariation = -1;
        preset.mParamValues["Model"] = c.value;
        DeriveVariationIndex(preset);
        EXPECT_EQ(preset.mId.mVariation, c.expected) << c.instrument << " " << c.value;
    }
    // Instrument 7 is multi exactly when its variation is not the first.
    PresetData layered = MakePreset("P", "N", 7);
    layered.mParamValues["Layer Mode"] = 0.9f;
    DeriveVariationIndex(layered);
    EXPECT_EQ(layered.mId.mVariation, 2);
    EXPECT_EQ(layered.mId.mMode, 1);
    PresetTaxonomy::Install(PresetTaxonomy::Default());
}

TEST(PresetFiles, PathsFollowTheFolderLayout)
{
    PresetDataId identity("P", "N", "Bass", "Me", 0);
    EXPECT_EQ(GetPresetFilePath(identity, "/R/Tarsyn V4", false), "/R/Tarsyn V4/User/P/N");
    EXPECT_EQ(GetPresetFilePath(identity, "/R/Tarsyn V4", true), "/R/Tarsyn V4/Factory/P/N");
    EXPECT_EQ(GetFactoryPresetInfoPath("/R/Tarsyn V4/Factory/Vintage Factory/Organ"),
              "/R/FactoryEdit/Tarsyn V4/Factory/Factory/Organ.info");
    EXPECT_EQ(GetFactoryPresetInfoPath("/R/Tarsyn V4/Factory/Keys/Organ"),
              "/R/FactoryEdit/Tarsyn V4/Factory/Keys/Organ.info");

    ScopedPresetPlace place;
    EXPECT_EQ(GetDefaultPresetPath("_fx"), place.Folder().Path() + "/tmp/defaultpreset.pref");
}

TEST(PresetFiles, ThePresetsRootIsFoundOrCreated)
{
    TempFolder folder;
    const std::string machine = folder.MakeFolder("machine");
    EXPECT_EQ(GetPresetsRootFolder(folder / "app/resources/", machine), folder / "app/preset");
    EXPECT_TRUE(fs::is_directory(folder / "app/preset"));
    folder.MakeFolder("machine/Orvessa/Presets");
    EXPECT_EQ(GetPresetsRootFolder(folder / "other/resources", machine), folder / "machine/Orvessa/Presets");
    EXPECT_FALSE(fs::exists(folder / "other/preset"));
}

TEST(PresetFiles, FactoryFavouritesLiveInSideFiles)
{
    TempFolder folder;
    PresetData factory = MakePreset("Keys", "Organ");
    factory.mId.mIsFactory = true;
    const std::string path = folder.Write("Tarsyn V4/Factory/Keys/Organ", Archive(factory));
    PresetDataId identity = factory.mId;
    identity.mIsFavorite = true;
    ASSERT_TRUE(WriteFactoryPresetInfo(path, identity));
    EXPECT_EQ(ReadWholeFile(folder / "FactoryEdit/Tarsyn V4/Factory/Keys/Organ.info"),
              "22 serialization::archive 10 0 7 1\n");
    PresetData read;
    ASSERT_TRUE(ReadPresetFile(path, read, 0));
    EXPECT_TRUE(read.mId.mIsFavorite);
}

TEST(PresetFiles, SavesAreRefusedByTheRules)
{
    TestManager manager;
    const auto verdict = [&](const std::string& pack, const std::string& name, const std::string& type = "Bass") {
        PresetDataId identity(pack, name, type, "Me", 0);
        identity.mLegacyType = "Template";
        return CanSavePreset(manager, identity);
    };
    EXPECT_TRUE(verdict("Pack", "Name").mAllowed);
    EXPECT_EQ(verdict("Pack", "").mMessage, "Preset's name is mandatory");
    EXPECT_EQ(verdict("", "Name").mMessage, "Bank's name is mandatory");
    EXPECT_EQ(verdict("Pack", "Name", "").mMessage, "Type's name is mandatory");
    for (const char* reserved : { "Factory", "FACTORY", "factory" })
    {
        const SSaveVerdict refused = verdict(reserved, "Name");
        EXPECT_EQ(refused.mTitle, "Reserved bank name");
        EXPECT_EQ(refused.mMessage, std::string(reserved) + " is a reserved bank name");
    }
    EXPECT_EQ(verdict("Pack", "a/b").mMessage, "This preset name is not allowed.");
    EXPECT_EQ(verdict("Pack", "..").mMessage, "This preset name cannot start or end with a dot.");
    EXPECT_EQ(verdict("../up", "Name").mMessage, "This bank name cannot start or end with a dot.");
    EXPECT_EQ(verdict("Pack", std::string("a\0b", 3)).mMessage, "This preset name is not allowed.");
    EXPECT_EQ(verdict("Factory", "Default", "").mMessage, "Type's name is mandatory");

    manager.mSoundDesign = true;
    EXPECT_TRUE(verdict("Factory", "Name").mAllowed);
    EXPECT_TRUE(verdict("Factory", "Default", "").mAllowed);
    PresetDataId notTemplate("Factory", "Default", "", "Me", 0);
    EXPECT_FALSE(CanSavePreset(manager, notTemplate).mAllowed);
    notTemplate.mLegacyType = "Template";
    notTemplate.mName = "Other";
    EXPECT_FALSE(CanSavePreset(manager, notTemplate).mAllowed);
}

TEST(PresetFiles, NoSaveLeavesItsFolder)
{
    TempFolder folder;
    const std::string instrument = folder.MakeFolder("root/Tarsyn V4");
    for (const auto& [pack, name] : std::vector<std::pair<std::string, std::string>> {
             { "Pack", "../../escape" }, { "..", "x" }, { "Pack", ".." }, { "", "x" }, { "Pack", "" },
             { "a/../..", "x" }, { "Pack", std::string("n\0x", 3) } })
    {
        PresetData preset = MakePreset(pack, name);
        EXPECT_FALSE(SaveToFile(preset, instrument)) << pack << " " << name;
    }
    EXPECT_FALSE(fs::exists(folder / "root/escape"));
    EXPECT_FALSE(fs::exists(folder / "escape"));
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(folder.Path()), fs::recursive_directory_iterator()), 2);

    PresetData preset = MakePreset("Pack", "Fine");
    EXPECT_TRUE(SaveToFile(preset, instrument));
    EXPECT_TRUE(fs::exists(folder / "root/Tarsyn V4/User/Pack/Fine"));
    EXPECT_FALSE(SaveToFileFromFullPath(preset, ""));
}

TEST(PresetFiles, SavingThroughTheManagerStampsAndFilesThePreset)
{
    ScopedPresetPlace place;
    TestManager manager;
    manager.SetPresetsFolderMember(place.Root());
    RecordingBrowser& browser = manager.Browser();
    PresetData preset = MakePreset("Pack", "Saved");
    preset.mId.mInstrumentVersion = "1.0";
    const SSaveResult result = manager.SavePresetFileAndUpdatePresetList(preset, 0, false, true);
    ASSERT_TRUE(result.mSaved);
    EXPECT_EQ(result.mPath, place.Root() + "/Tarsyn V4/User/Pack/Saved");
    PresetData read;
    ASSERT_TRUE(ReadPresetFile(result.mPath, read, 0));
    EXPECT_EQ(read.mId.mInstrumentVersion, "4.3.4.6366");
    EXPECT_EQ(browser.mSaved, std::vector<std::string> { result.mPath });
    EXPECT_EQ(browser.mRefreshes, std::vector<bool> { false });

    // A bulk save does not refresh, and clears the flag.
    manager.SetBulkSaving(true);
    PresetData second = MakePreset("Pack", "Second");
    ASSERT_TRUE(manager.SavePresetFileAndUpdatePresetList(second, 0, true, false).mSaved);
    EXPECT_EQ(browser.mRefreshes.size(), 1u);
    EXPECT_FALSE(manager.IsBulkSaving());

    // A playlist preset goes to the selected song's file.
    browser.mSongPath = place.Folder() / "song/Listed";
    PresetData listed = MakePreset("Pack", "Listed");
    listed.mId.mPlaylistPreset = 1;
    EXPECT_EQ(manager.SavePresetFileAndUpdatePresetList(listed, 0, true, false).mPath, browser.mSongPath);
    EXPECT_TRUE(fs::exists(browser.mSongPath));
}

TEST(PresetFiles, TheTemporaryFolderIsRemovedWhole)
{
    TempFolder folder;
    EXPECT_FALSE(RemoveTemporaryPresetFolder(folder.Path()));
    folder.Write("tmp/Pack/Name", "x");
    EXPECT_TRUE(RemoveTemporaryPresetFolder(folder.Path()));
    EXPECT_FALSE(fs::exists(folder / "tmp"));
}

TEST(PresetFiles, ValidatorChecksOfNamesAndVariations)
{
    ValidationReport report;
    PresetData preset = MakePreset("P", std::string(33, 'a'));
    CheckPresetName(preset, report, "file ok", true);
    ASSERT_EQ(report.GetFindings().size(), 1u);
    EXPECT_EQ(report.GetFindings()[0].mCode, 32);
    EXPECT_EQ(report.GetFindings()[0].mText, std::string(33, 'a') + " (32 characters max for instrument Tarsyn V4)");

    ValidationReport zephrin;
    PresetData short66 = MakePreset("P", "FourteenChars!", 66);
    CheckPresetName(short66, zephrin, "bad:name", true);
    std::vector<int32_t> codes;
    for (const ValidationFinding& finding : zephrin.GetFindings())
        codes.push_back(finding.mCode);
    EXPECT_EQ(codes, (std::vector<int32_t> { 32, 30, 30 }));
    EXPECT_EQ(zephrin.GetFindings()[1].mText, "FourteenChars! - [PDATA]");
    EXPECT_EQ(zephrin.GetFindings()[2].mText, "bad:name - [DISK]");

    EXPECT_TRUE(VariationExists(72, -1));
    EXPECT_FALSE(VariationExists(16, -1));
    EXPECT_TRUE(VariationExists(16, 2));
    EXPECT_FALSE(VariationExists(16, 3));

    PresetData piano = MakePreset("P", "N", 16);
    EXPECT_FALSE(UpdateVariationIndexFromParameter(piano, 0));
    EXPECT_FALSE(CheckVariationIndex(piano, 0));
    piano.mParamValues["Piano Model"] = 0.5f;
    EXPECT_TRUE(UpdateVariationIndexFromParameter(piano, 0));
    EXPECT_EQ(piano.mId.mVariation, 1);
    EXPECT_TRUE(CheckVariationIndex(piano, 0));
    piano.mId.mVariation = 2;
    EXPECT_FALSE(CheckVariationIndex(piano, 0));

    PresetDataId host;
    host.mInstrumentId = 60;
    host.mIsFactory = true;
    StampHostVersions(60, host, false);
    EXPECT_EQ(host.mKMQVersionFirst, "4.3.4.6366");
    EXPECT_EQ(host.mKMQVersionLast, "");
    StampHostVersions(72, host, true);
    EXPECT_EQ(host.mKMQVersionLast, "");
    StampHostVersions(60, host, true);
    EXPECT_EQ(host.mKMQVersionLast, "4.3.4.6366");
}
