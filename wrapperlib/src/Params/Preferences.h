#pragma once
// The settings that outlive a host project: preference parameters' values and data, named
// editor values and texts (among them the chosen MIDI controller), kept in one small XML file.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Orvessa::WrapperLib {

inline constexpr const char* kPreferencesFileName = "plugin.pref.xml";
// The editor text naming the MIDI controller chosen for hardware output.
inline constexpr const char* kMidiControllerKey = "MidiController";

// The per-user folder of the product's settings: the platform's per-user data folder and the
// product's name. Empty when no per-user folder is known.
std::string UserPreferencesFolder(const std::string& productName);

class Preferences
{
public:
    // The file becomes `folder`/tmp/plugin.pref.xml.
    void SetFolder(const std::string& folder);
    const std::string& GetFilePath() const { return mFilePath; }

    // Replaces every collection with the file's content. False when the file is missing or
    // unreadable (the collections then hold what was read before the fault).
    bool Load();
    // Writes every collection, replacing the file only once the new one is complete. A file
    // that the last Load could not read whole is kept beside it first, as ".unreadable".
    bool Save();

    // The first entry of that name is updated, else one is appended.
    void SetParamValue(const std::string& name, float value);
    void SetParamData(const std::string& name, const void* data, size_t size);
    bool GetGuiValue(const std::string& name, float& value) const;
    bool GetValue(const std::string& name, std::string& value) const;

    std::vector<std::pair<std::string, float>> mParamValues;
    std::vector<std::pair<std::string, std::string>> mParamData;
    std::map<std::string, float> mGuiValues;
    std::map<std::string, std::string> mGuiTexts;

private:
    std::string mFilePath;
    bool mFileUnreadable = false;
};

// A value as the file writes it: fixed notation, six decimals, a '.' whatever the locale.
std::string FormatPreferenceValue(float value);
// As the C library's text-to-double, narrowed to float, but a '.' whatever the locale.
float ParsePreferenceValue(const std::string& text);

} // namespace Orvessa::WrapperLib
