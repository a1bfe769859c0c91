#pragma once
// The identity of a preset: its name, pack, instrument and the descriptive data the browser
// shows, as stored in preset files and in the host's state.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

// Category (for example "Styles") to its values.
using Characteristics = std::map<std::string, std::vector<std::string>>;

struct PresetDataId
{
    PresetDataId() = default;
    // A new identity with these texts and multi flag; everything else as by default.
    PresetDataId(std::string packName, std::string presetName, std::string type, std::string soundDesigner,
                 int32_t mode);

    // ---- archived members, in archive order --------------------------------------------------
    std::string mName;
    std::string mBankName;
    int32_t mInstrumentId = 0;
    std::string mSoundDesigner;
    std::string mLegacyType = "Unknown";
    // Legacy characteristics of the older taxonomy.
    std::vector<std::string> mTags;
    bool mIsFactory = false;
    bool mIsFavorite = false;
    std::string mComment;
    uint64_t mTimestamp = 0;
    std::string mInstrumentVersion;
    // Two one-byte conversion marks and a third byte, kept for the preset manager.
    uint8_t mFlagA = 0;
    uint8_t mFlagB = 0;
    uint8_t mFlagC = 0;
    // 0 single, 1 multi, 2 written by part loading.
    int32_t mMode = 0;
    int32_t mVariation = -1;
    std::vector<int32_t> mStoreProductIds;
    std::string mExtraText;
    // Named values; the members below are mirrored into it before every save.
    std::map<std::string, std::string> mMetadata;

    // ---- members stored in mMetadata ----------------------------------------------------------
    int32_t mPlaylistPreset = 0;
    uint32_t mInstrumentPart1 = 0;
    uint32_t mInstrumentPart2 = 0;
    int32_t mInstrumentPart1VariationIdx = -1;
    int32_t mInstrumentPart2VariationIdx = -1;
    std::string mInstVersionPart1;
    std::string mInstVersionPart2;
    std::string mKMQVersionFirst;
    std::string mKMQVersionLast;
    std::string mOriginalPackName;
    std::string mOriginalPresetName;
    bool mOriginalFactory = false;
    std::string mArtist;
    std::string mType;
    std::string mSubtype;
    Characteristics mCharacteristics;
    int32_t mHardwareVersion = -1;
    int32_t mIsInitPreset = -1;

    // ---- kept in memory only -----------------------------------------------------------------
    // The type an unrecognised type falls back to.
    std::string mSecondLegacyType = "Custom";
};

} // namespace Orvessa::DuzeZeroduzOze
