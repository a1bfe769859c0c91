#include "wrapperlib/src/Params/Preferences.h"

#include "basictools/logging/LogText.h"
#include "basictools/xml_tools/xml_tools.h"
#include "platform/PlatformFolders.h"

#include <juce_core/juce_core.h>

#include <charconv>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace Orvessa::WrapperLib {

namespace {

#define PREF_LOG(category, level, function, ...) \
    LogText::Log(category, level, LogText::Location(__FILE__, __LINE__, function), __VA_ARGS__)

XmlNode* AddPreferenceNode(XmlDocument& document, const char* element, XmlNode* parent, const char* firstName,
                           const std::string& firstValue, const char* secondName, const std::string& secondValue)
{
    XmlNode* node = document.allocate_node(rapidxml::node_element, document.allocate_string(element));
    node->append_attribute(document.allocate_attribute(document.allocate_string(firstName),
                                                       document.allocate_string(firstValue.c_str(), firstValue.size() + 1),
                                                       0, firstValue.size()));
    node->append_attribute(document.allocate_attribute(document.allocate_string(secondName),
                                                       document.allocate_string(secondValue.c_str(), secondValue.size() + 1),
                                                       0, secondValue.size()));
    parent->append_node(node);
    return node;
}

std::string ToBase64(const std::string& bytes)
{
    return juce::Base64::toBase64(bytes.data(), bytes.size()).toStdString();
}

bool FromBase64(const std::string& text, std::string& bytes)
{
    juce::MemoryOutputStream output;
    if (!juce::Base64::convertFromBase64(output, juce::String::fromUTF8(text.data(), static_cast<int>(text.size()))))
        return false;
    bytes.assign(static_cast<const char*>(output.getData()), output.getDataSize());
    return true;
}

} // namespace

std::string UserPreferencesFolder(const std::string& productName)
{
    const std::string home = Platform::UserDataHome();
    return home.empty() ? std::string() : home + "/" + productName;
}

std::string FormatPreferenceValue(float value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof(text), static_cast<double>(value), std::chars_format::fixed, 6);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("0.000000");
}

float ParsePreferenceValue(const std::string& text)
{
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    if (start < text.size() && text[start] == '+')
        ++start;
    double value = 0.0;
    const auto result = std::from_chars(text.data() + start, text.data() + text.size(), value);
    return result.ec == std::errc() ? static_cast<float>(value) : 0.0f;
}

void Preferences::SetFolder(const std::string& folder)
{
    mFilePath = folder + "/tmp/" + kPreferencesFileName;
}

bool Preferences::Load()
{
    mParamValues.clear();
    mParamData.clear();
    mGuiValues.clear();
    mGuiTexts.clear();
    mFileUnreadable = false;

    std::error_code status;
    if (!std::filesystem::is_regular_file(mFilePath, status))
    {
        PREF_LOG("gui", CLog::kNotice, "Load", " xml pref file not found : ", mFilePath);
        return false;
    }
    XmlDocument document;
    std::string text;
    XmlNode* root = nullptr;
    try
    {
        root = LoadXmlDocumentRoot(mFilePath, &document, text, false);
    }
    catch (const std::exception&)
    {
        root = nullptr;
    }
    if (root == nullptr)
    {
        mFileUnreadable = true;
        PREF_LOG("gui", CLog::kError, "Load", " Error on opening preferences XML file : ", mFilePath);
        return false;
    }
    try
    {
        for (XmlNode* node = root->first_node(); node != nullptr; node = node->next_sibling())
        {
            if (node->type() != rapidxml::node_element)
                continue;
            const std::string name = GetRequiredAttributeString(node, "name");
            if (const XmlAttribute* data = node->first_attribute("data"))
            {
                std::string bytes;
                if (FromBase64(std::string(data->value(), data->value_size()), bytes))
                    mParamData.emplace_back(name, std::move(bytes));
                else
                    PREF_LOG("Preferences ", CLog::kError, "Load",
                             " Error while reading preference (bad data for data pref " + name + ")");
                continue;
            }
            const std::string element(node->name(), node->name_size());
            const std::string value = GetRequiredAttributeString(node, "value");
            if (element == "guiStr")
                mGuiTexts[name] = value;
            else if (element == "param")
                mParamValues.emplace_back(name, ParsePreferenceValue(value));
            else if (element == "gui")
                mGuiValues[name] = ParsePreferenceValue(value);
        }
    }
    catch (const std::exception& e)
    {
        mFileUnreadable = true;
        PREF_LOG("gui", CLog::kError, "Load", "[XML] Error on parse preferences file ", mFilePath, " : ", e.what());
        return false;
    }
    return true;
}

bool Preferences::Save()
{
    try
    {
        XmlDocument document;
        XmlNode* root = InitXmlDocument(&document);
        if (root == nullptr)
        {
            PREF_LOG("gui", CLog::kError, "Save", " Error on opening XML document.");
            return false;
        }
        for (const auto& [name, value] : mParamValues)
            AddPreferenceNode(document, "param", root, "name", name, "value", FormatPreferenceValue(value));
        for (const auto& [name, value] : mGuiValues)
            AddPreferenceNode(document, "gui", root, "name", name, "value", FormatPreferenceValue(value));
        for (const auto& [name, value] : mGuiTexts)
            AddPreferenceNode(document, "guiStr", root, "name", name, "value", value);
        for (const auto& [name, bytes] : mParamData)
            AddPreferenceNode(document, "param", root, "name", name, "data", ToBase64(bytes));

        const std::filesystem::path path(mFilePath);
        std::error_code status;
        std::filesystem::create_directories(path.parent_path(), status);
        // What the last load could not read may hold settings this save would drop.
        if (mFileUnreadable && std::filesystem::exists(path, status))
        {
            std::filesystem::rename(path, mFilePath + ".unreadable", status);
            if (status)
            {
                PREF_LOG("gui", CLog::kError, "Save", " Failed to save preferences on file ", mFilePath);
                return false;
            }
        }
        if (!SaveXmlDocument(mFilePath, &document))
        {
            PREF_LOG("gui", CLog::kError, "Save", " Failed to save preferences on file ", mFilePath);
            return false;
        }
        mFileUnreadable = false;
        return true;
    }
    catch (const std::exception& e)
    {
        PREF_LOG("gui", CLog::kError, "Save", "[XML] Error on write preferences file ", mFilePath, " : ", e.what());
    }
    return false;
}

void Preferences::SetParamValue(const std::string& name, float value)
{
    for (auto& entry : mParamValues)
    {
        if (entry.first == name)
        {
            entry.second = value;
            return;
        }
    }
    mParamValues.emplace_back(name, value);
}

void Preferences::SetParamData(const std::string& name, const void* data, size_t size)
{
    const std::string bytes(static_cast<const char*>(data), size);
    for (auto& entry : mParamData)
    {
        if (entry.first == name)
        {
            entry.second = bytes;
            return;
        }
    }
    mParamData.emplace_back(name, bytes);
}

bool Preferences::GetGuiValue(const std::string& name, float& value) const
{
    const auto found = mGuiValues.find(name);
    if (found == mGuiValues.end())
        return false;
    value = found->second;
    return true;
}

bool Preferences::GetValue(const std::string& name, std::string& value) const
{
    const auto found = mGuiTexts.find(name);
    if (found == mGuiTexts.end())
        return false;
    value = found->second;
    return true;
}

} // namespace Orvessa::WrapperLib
