#pragma once
// The editor's image cache: finds image names in the resource folders, decodes bitmaps and SVG
// drawables, serves frames of image strips, reads image sizes from file headers and reloads
// everything when the editor's size changes.

#include "basictools/Singleton.h"
#include "basictools/stlutils/utils.h"
#include "duzezeroduzoze/src/CaseChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace Orvessa::DuzeZeroduzOze {

class OrvessaImageManager : public CSingleton<OrvessaImageManager>, public CaseChecker
{
public:
    struct ImageEntry
    {
        juce::Image image;
        int32_t width = 0;
        int32_t height = 0;
    };
    struct StripEntry
    {
        std::string path;
        std::map<int32_t, juce::Image> frames;
    };

    // The full path of an image name (macros resolved, strip reference cut off), or the resolved
    // name itself when no resource folder holds it. Never the host's working directory.
    std::string GetImagePath(const std::string& name);
    // Searches the resource folders; `outPath` becomes the found folder + the caller's name.
    bool FindImageFile(const std::string& name, std::string& outPath, bool tryStripNames, bool warnIfMissing);
    void ReloadImage(const std::string& name);
    juce::Image LoadImageFromFile(const std::string& name);
    juce::Drawable* GetDrawable(const std::string& name);
    // Width and height from the first bytes of an image or strip file.
    static std::optional<std::pair<int32_t, int32_t>> ReadImageFileHeader(const std::string& path);

    // Resolves an image name to the key its image is cached under, loading it when needed.
    bool GetImage(const std::string& name, std::string& key);
    // The cached image of a key (null when there is none).
    juce::Image GetCachedImage(const std::string& key) const;

    void SetSizeName(const std::string& sizeName);
    void UpdateSharedFolder();
    void Clear() override;
    void ClearAll();
    void Forget(const std::string& path);

    // ---- Strips ---------------------------------------------------------------------------------
    std::string GetStripFilePath(const std::string& name) const;
    void ReloadImageStrip(const std::string& name);
    const juce::Image& GetImageFromStrip(const std::string& name, int32_t frame);
    std::optional<std::pair<int32_t, int32_t>> GetImageSize(const std::string& name, int32_t frame);

    const std::unordered_map<std::string, ImageEntry>& GetImages() const { return mImages; }
    uint64_t GetLoadTimeMicros() const { return mLoadTimeMicros; }
    std::string ResolveMacros(const std::string& name) const { return ResolveConstant(name, mMacros); }

private:
    friend class CSingleton<OrvessaImageManager>;
    OrvessaImageManager();

    void ReloadAll();
    juce::Image ReadStripFrame(const std::string& stripFile, int32_t frame);
    void AddLoadTime(int64_t startTicks);

    uint64_t mLoadTimeMicros = 0;
    std::map<std::string, std::unique_ptr<juce::Drawable>, std::less<>> mDrawables;
    std::unordered_map<std::string, ImageEntry> mImages;
    std::unordered_map<std::string, StripEntry> mStrips;
    std::string mSizeName;
    std::string mSharedFolder;
    ConstantsMap mMacros;
};

} // namespace Orvessa::DuzeZeroduzOze
