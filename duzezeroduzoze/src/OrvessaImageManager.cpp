#include "duzezeroduzoze/src/OrvessaImageManager.h"

#include "basictools/CException.h"
#include "basictools/logging/CLog.h"
#include "basictools/resources/Resources.h"
#include "duzezeroduzoze/src/DeclarativeUI/EditorNames.h"
#include "duzezeroduzoze/src/ImageDecoder.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <limits>

namespace Orvessa::DuzeZeroduzOze {

namespace {

constexpr const char* kStripExtension = ".ostr";
const juce::Image kNullImage;

// The extension: the text from the last '.' that follows the last '/'.
std::string ExtensionOf(const std::string& name)
{
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return name.substr(dot);
}

std::string WithoutExtension(const std::string& name)
{
    return name.substr(0, name.size() - ExtensionOf(name).size());
}

bool IsStripReference(const std::string& name)
{
    return name.ends_with("]") && name.find('[') != std::string::npos;
}

// The strip name of a reference such as "knob.png [3]" or "knob.png[3]": the text before the
// last '[' without the blanks that separate it.
std::string StripNameOf(const std::string& reference)
{
    std::string base = reference.substr(0, reference.rfind('['));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    return base;
}

bool IsAbsolute(const std::string& path)
{
    return path.starts_with("/") || path.starts_with("~");
}

bool Exists(const std::string& path)
{
    std::error_code error;
    return IsAbsolute(path) && std::filesystem::exists(path, error);
}

uint32_t BigEndian16(const unsigned char* p)
{
    return (uint32_t(p[0]) << 8) | p[1];
}

uint32_t BigEndian32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint32_t LittleEndian32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void LogError(const std::string& text)
{
    CLog::GetInstance()->LogMessage("gui", CLog::kError, text);
}

} // namespace

OrvessaImageManager::OrvessaImageManager()
{
    mImages.max_load_factor(1.0f);
    mStrips.max_load_factor(1.0f);
}

void OrvessaImageManager::AddLoadTime(int64_t startTicks)
{
    const double seconds = juce::Time::highResolutionTicksToSeconds(juce::Time::getHighResolutionTicks() - startTicks);
    mLoadTimeMicros += static_cast<uint64_t>(seconds * 1e6);
}

std::string OrvessaImageManager::GetImagePath(const std::string& name)
{
    std::string resolved = ResolveMacros(name);
    if (IsStripReference(resolved))
        resolved = StripNameOf(resolved);
    if (IsAbsolute(resolved))
        return resolved;
    // Relative names are resource names: the host's working directory is never searched.
    std::string found;
    if (!resolved.empty() && Resources::GetInstance()->FindFile(resolved, found, true, false))
        return found;
    return resolved;
}

bool OrvessaImageManager::FindImageFile(const std::string& name, std::string& outPath, bool tryStripNames,
                                        bool warnIfMissing)
{
    std::string file = ResolveMacros(name);
    Resources& resources = *Resources::GetInstance();
    const std::string resourcesFolder = resources.GetResourcesFolder();
    const std::vector<std::string> folders = resources.GetSearchFolders();
    const auto search = [&](const std::string& candidate, bool warn) {
        std::string folder;
        if (!Resources::SearchFile(candidate, folder, warn, resourcesFolder, folders, false))
            return false;
        outPath = folder + name;
        CheckPathCaseOnce(folder + candidate);
        return true;
    };
    if (tryStripNames)
    {
        if (ExtensionOf(file) == kStripExtension)
            return search(GetStripFilePath(file), false);
        const std::string firstFrame = WithoutExtension(file) + "1" + ExtensionOf(file);
        if (search(firstFrame, warnIfMissing))
            return true;
    }
    if (IsStripReference(file))
        file = StripNameOf(file);
    return search(file, warnIfMissing);
}

juce::Image OrvessaImageManager::LoadImageFromFile(const std::string& name)
{
    CLog::GetInstance()->LogMessage("gui", CLog::kInfo, "[OrvessaImageManager] Load image from file ", name);
    const std::string path = GetImagePath(name);
    if (path.empty())
        return {};
    const int64_t start = juce::Time::getHighResolutionTicks();
    if (!name.ends_with("]"))
    {
        juce::Image image = ImageDecoder::LoadFile(juce::File(juce::String(path)));
        AddLoadTime(start);
        return image;
    }
    const size_t open = name.rfind('[');
    if (open == std::string::npos)
    {
        LogError("[OrvessaImageManager] Cannot load specific image from strip file defined as \"" + name
                 + "\" : missing [ ");
        return {};
    }
    try
    {
        const int frame = std::stoi(name.substr(open + 1));
        juce::Image image = GetImageFromStrip(StripNameOf(name), frame);
        AddLoadTime(start);
        return image;
    }
    catch (const std::exception&)
    {
        LogError("[OrvessaImageManager] Cannot load specific image from strip file defined as " + name);
        return {};
    }
}

void OrvessaImageManager::ReloadImage(const std::string& name)
{
    if (name.empty())
        return;
    const std::string resolved = ResolveMacros(name);
    const bool known = mImages.contains(name);
    try
    {
        juce::Image image = LoadImageFromFile(resolved);
        ImageEntry& entry = mImages[name];
        entry.width = image.isValid() ? image.getWidth() : 0;
        entry.height = image.isValid() ? image.getHeight() : 0;
        entry.image = std::move(image);
    }
    catch (const std::exception&)
    {
        if (known)
            throw;
        LogError(std::string(__FILE__) + ":" + std::to_string(__LINE__) + " [ReloadImage] image was not found : "
                 + resolved + "(" + name + ")");
    }
}

juce::Drawable* OrvessaImageManager::GetDrawable(const std::string& name)
{
    const auto cached = mDrawables.find(name);
    if (cached != mDrawables.end())
        return cached->second.get();
    try
    {
        const std::string path = GetImagePath(name);
        if (path.empty())
            return nullptr;
        std::unique_ptr<juce::Drawable> drawable;
        if (Exists(path))
            drawable = juce::Drawable::createFromImageFile(juce::File(juce::String(path)));
        juce::Drawable* raw = drawable.get();
        mDrawables[name] = std::move(drawable);
        return raw;
    }
    catch (const std::exception&)
    {
        LogError(std::string(__FILE__) + ":" + std::to_string(__LINE__) + " [GetDrawable] drawable image was not found : "
                 + name);
        return nullptr;
    }
}

std::optional<std::pair<int32_t, int32_t>> OrvessaImageManager::ReadImageFileHeader(const std::string& path)
{
    if (path.size() >= 4 && path.ends_with(".svg"))
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0);
    std::array<unsigned char, 24> head {};
    if (size < 24 || !file.read(reinterpret_cast<char*>(head.data()), 24))
        return std::nullopt;
    // Wider than an int is no image any reader takes (PNG's own limit is 2^31 - 1).
    const auto result = [](uint32_t width, uint32_t height) -> std::optional<std::pair<int32_t, int32_t>> {
        constexpr uint32_t kMax = std::numeric_limits<int32_t>::max();
        if (width > kMax || height > kMax)
            return std::nullopt;
        return std::pair(static_cast<int32_t>(width), static_cast<int32_t>(height));
    };

    if (head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
    {
        std::array<unsigned char, 12> marker {};
        std::copy(head.begin() + 2, head.begin() + 14, marker.begin());
        std::streamoff offset = 2;
        for (;;)
        {
            const unsigned char code = marker[1];
            const bool frame = code == 0xC0 || code == 0xC1 || code == 0xC2 || code == 0xC3 || code == 0xC9
                               || code == 0xCA || code == 0xCB;
            if (frame)
                return result(BigEndian16(&marker[7]), BigEndian16(&marker[5]));
            offset += BigEndian16(&marker[2]);
            if (size < offset + 14)
                return std::nullopt;
            offset += 2;
            file.seekg(offset);
            if (!file.read(reinterpret_cast<char*>(marker.data()), 12) || marker[0] != 0xFF)
                return std::nullopt;
        }
    }
    if (head[0] == 'G' && head[1] == 'I' && head[2] == 'F')
        return result(head[6] | (uint32_t(head[7]) << 8), head[8] | (uint32_t(head[9]) << 8));
    static constexpr unsigned char kPng[] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    if (std::equal(std::begin(kPng), std::end(kPng), head.begin()) && std::equal(head.begin() + 12, head.begin() + 16, "IHDR"))
        return result(BigEndian32(&head[16]), BigEndian32(&head[20]));
    if (std::equal(head.begin(), head.begin() + 4, "OSTR"))
        return result(LittleEndian32(&head[12]), LittleEndian32(&head[16]));
    return std::nullopt;
}

bool OrvessaImageManager::GetImage(const std::string& name, std::string& key)
{
    std::string found;
    if (name.empty() || !FindImageFile(name, found, false, true))
        return false;
    key = found;
    const auto entry = mImages.find(key);
    if (entry == mImages.end() || !entry->second.image.isValid())
        ReloadImage(key);
    return true;
}

juce::Image OrvessaImageManager::GetCachedImage(const std::string& key) const
{
    const auto found = mImages.find(key);
    return found == mImages.end() ? juce::Image() : found->second.image;
}

void OrvessaImageManager::SetSizeName(const std::string& sizeName)
{
    mMacros[std::string(EditorNames::kSizeMacro)] = sizeName;
    if (sizeName == mSizeName)
        return;
    mSizeName = sizeName;
    ReloadAll();
}

void OrvessaImageManager::ReloadAll()
{
    for (auto& [name, entry] : mImages)
    {
        if (!entry.image.isValid())
            continue;
        entry.image = LoadImageFromFile(ResolveMacros(name));
        entry.width = entry.image.isValid() ? entry.image.getWidth() : 0;
        entry.height = entry.image.isValid() ? entry.image.getHeight() : 0;
    }
    for (auto& [name, strip] : mStrips)
    {
        strip.path = ResolveMacros(name);
        strip.frames.clear();
    }
}

void OrvessaImageManager::UpdateSharedFolder()
{
    Resources& resources = *Resources::GetInstance();
    const std::string resourcesFolder = resources.GetResourcesFolder();
    std::string chosen = resourcesFolder + ".." + "/" + "Shared";
    if (resourcesFolder.empty() || !Exists(chosen))
    {
        chosen = resources.GetProgramDataPath() + "/" + "Orvessa" + "/" + "Shared";
        if (!Exists(chosen))
        {
            std::filesystem::path parent = std::filesystem::path(resourcesFolder).parent_path();
            if (!resourcesFolder.empty() && resourcesFolder.back() == '/')
                parent = parent.parent_path();
            chosen = parent.string() + "/" + "Shared";
        }
    }
    if (chosen == mSharedFolder)
        return;
    mSharedFolder = chosen;
    mMacros[std::string(EditorNames::kSharedMacro)] = chosen;
}

void OrvessaImageManager::Clear()
{
    mLoadTimeMicros = 0;
    mImages.clear();
    mStrips.clear();
    CaseChecker::Clear();
}

void OrvessaImageManager::ClearAll()
{
    mImages.clear();
    mStrips.clear();
    juce::ImageCache::releaseUnusedImages();
}

void OrvessaImageManager::Forget(const std::string& path)
{
    const std::string fileName = std::filesystem::path(path).filename().string();
    std::erase_if(mImages, [&](const auto& item) {
        return std::filesystem::path(item.first).filename().string() == fileName;
    });
}

// ---- Strips ---------------------------------------------------------------------------------------

std::string OrvessaImageManager::GetStripFilePath(const std::string& name) const
{
    std::string path = name;
    if (ExtensionOf(name) != kStripExtension)
    {
        path = WithoutExtension(name);
        while (!path.empty() && (path.back() == '/' || path.back() == '\\'))
            path.pop_back();
        path += kStripExtension;
    }
    return ResolveMacros(path);
}

void OrvessaImageManager::ReloadImageStrip(const std::string& name)
{
    StripEntry& entry = mStrips[name];
    entry.path = ResolveMacros(name);
    entry.frames.clear();
}

const juce::Image& OrvessaImageManager::GetImageFromStrip(const std::string& name, int32_t frame)
{
    if (!mStrips.contains(name))
        ReloadImageStrip(name);
    StripEntry& entry = mStrips[name];
    const auto cached = entry.frames.find(frame);
    if (cached != entry.frames.end())
        return cached->second;

    const std::string extension = ExtensionOf(entry.path);
    const std::string stripFile = GetStripFilePath(entry.path);
    // A strip file lies beside the strip's name (in the resource folders) or is named directly.
    const std::string stripPath = GetImagePath(stripFile);
    const bool useStripFile = extension == kStripExtension || Exists(stripPath);
    std::string fileNamed;
    juce::Image image;
    if (!useStripFile)
    {
        fileNamed = WithoutExtension(entry.path) + std::to_string(frame) + extension;
        image = LoadImageFromFile(fileNamed);
    }
    else
    {
        fileNamed = stripFile;
        CLog::GetInstance()->LogMessage("gui", CLog::kInfo, "[OrvessaImageManager] Load image from strip file ", stripFile);
        if (!stripPath.empty())
        {
            const int64_t start = juce::Time::getHighResolutionTicks();
            image = ReadStripFrame(stripPath, frame);
            AddLoadTime(start);
        }
    }
    if (!image.isValid())
    {
        LogError(std::string(__FILE__) + ":" + std::to_string(__LINE__) + " [GetImageFromStrip] image was not found : "
                 + fileNamed + "(" + name + ")");
        return kNullImage;
    }
    return entry.frames[frame] = image;
}

juce::Image OrvessaImageManager::ReadStripFrame(const std::string& stripPath, int32_t frame)
{
    const std::string key = stripPath + ":" + std::to_string(static_cast<int64_t>(frame) - 1);
    const juce::int64 hash = juce::String(key).hashCode64();
    juce::Image image = juce::ImageCache::getFromHashCode(hash);
    if (image.isValid())
        return image;

    juce::FileInputStream stream { juce::File(juce::String(stripPath)) };
    const std::string prefix = "Failed to read image strip file '" + stripPath + "': ";
    if (stream.failedToOpen())
        LogError(prefix + stream.getStatus().getErrorMessage().toStdString());
    else
    {
        const auto readWord = [&](uint32_t& value) {
            unsigned char bytes[4];
            if (stream.read(bytes, 4) != 4)
                return false;
            value = LittleEndian32(bytes);
            return true;
        };
        char magic[4] = {};
        uint32_t ignored = 0;
        uint32_t count = 0;
        if (stream.read(magic, 4) != 4)
            LogError(prefix + "truncated header");
        else if (std::equal(magic, magic + 4, "OSTR"))
        {
            if (!readWord(ignored) || !readWord(count))
                LogError(prefix + "truncated header");
            else
            {
                const uint32_t index = static_cast<uint32_t>(frame) - 1u;
                if (index >= count)
                    LogError("Trying to read bad strip index " + std::to_string(index) + " in file '" + stripPath
                             + "' containing " + std::to_string(count) + " images.");
                else
                {
                    uint32_t offset = 0;
                    stream.setPosition(20 + 4 * static_cast<juce::int64>(index));
                    if (!readWord(offset))
                        LogError(prefix + "truncated header");
                    if (offset != 0 && stream.setPosition(offset))
                        image = ImageDecoder::Decode(stream);
                }
            }
        }
    }
    juce::ImageCache::addImageToCache(image, hash);
    return image;
}

std::optional<std::pair<int32_t, int32_t>> OrvessaImageManager::GetImageSize(const std::string& name, int32_t frame)
{
    const std::string stripFile = GetStripFilePath(name);
    const std::string stripPath = GetImagePath(stripFile);
    if (ExtensionOf(name) == kStripExtension || Exists(stripPath))
        return ReadImageFileHeader(stripPath);
    return ReadImageFileHeader(GetImagePath(WithoutExtension(name) + std::to_string(frame) + ExtensionOf(name)));
}

} // namespace Orvessa::DuzeZeroduzOze
