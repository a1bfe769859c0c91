// Exercises the core utility library end to end and reports each check on standard output:
// exceptions, logging, XML save and load, value mappings, ZIP round trips and versions.

#include "basictools/CException.h"
#include "basictools/logging/CLog.h"
#include "basictools/math/mapping/PotardMappingUtils.h"
#include "basictools/stlutils/VersionNumber.h"
#include "basictools/xml_tools/xml_tools.h"
#include "ziptool/src/ZipFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Check
{
    const char* name;
    std::function<bool()> run;
};

bool ExceptionCarriesLocation()
{
    try
    {
        ORV_THROW("probe");
    }
    catch (const Orvessa::CException& e)
    {
        return std::string(e.what()).find("main.cpp:") != std::string::npos;
    }
    return false;
}

bool XmlRoundTrip()
{
    char pattern[] = "/tmp/tarsyn-selfcheck-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (folder == nullptr)
        return false;
    const std::string path = std::string(folder) + "/check.xml";
    bool ok = false;
    {
        Orvessa::XmlDocument document;
        Orvessa::XmlNode* root = Orvessa::InitXmlDocument(&document);
        Orvessa::XmlNode* child = document.allocate_node(rapidxml::node_element, "voice");
        child->append_attribute(document.allocate_attribute("name", "VCO1 <\"&'>"));
        root->append_node(child);
        if (Orvessa::SaveXmlDocument(path, &document))
        {
            Orvessa::XmlDocument loaded;
            std::string text;
            Orvessa::XmlNode* loadedRoot = Orvessa::LoadXmlDocumentRoot(path, &loaded, text, false);
            Orvessa::XmlNode* voice = loadedRoot != nullptr ? loadedRoot->first_node("voice") : nullptr;
            ok = voice != nullptr && Orvessa::GetRequiredAttributeString(voice, "name") == "VCO1 <\"&'>";
        }
    }
    std::filesystem::remove_all(folder);
    return ok;
}

bool MappingsInvert()
{
    const auto mapping = Orvessa::MappingTools::CreatePotardMapping("Exp(3)", -1, 20.0f, 20000.0f);
    for (float x : { 0.0f, 0.25f, 0.5f, 1.0f })
    {
        const float shaped = mapping.mActiveMapping->Map(x);
        if (std::fabs(mapping.mActiveMapping->Unmap(shaped) - x) > 1e-4f)
            return false;
    }
    return true;
}

bool MappingRefusesDegenerateArguments()
{
    try
    {
        Orvessa::MappingTools::CreatePotardMapping("X(0)", -1, 0.0f, 1.0f);
    }
    catch (const Orvessa::CException&)
    {
        return true;
    }
    return false;
}

bool ZipRoundTrip()
{
    Orvessa::ZipFile out;
    std::istringstream content("preset data");
    if (!out.AddFile("bank/preset.txt", content))
        return false;
    std::stringstream archive;
    archive << out;
    Orvessa::ZipFile in;
    in.Read(archive);
    const auto found = in.mFiles.find("bank/preset.txt");
    return found != in.mFiles.end() && std::string(found->second.begin(), found->second.end()) == "preset data";
}

bool ZipRefusesEscapingNames()
{
    Orvessa::ZipFile zip;
    std::istringstream content("x");
    return !zip.AddFile("../outside.txt", content);
}

bool VersionsCompareInOrder()
{
    return Orvessa::VersionNumber("4.3.10") > Orvessa::VersionNumber("4.3.9");
}

} // namespace

int main()
{
    const std::vector<Check> checks = {
        { "exception carries its source location", ExceptionCarriesLocation },
        { "unconfigured logger stays silent", [] { return !CLog::GetInstance()->IsEnabled("init", CLog::kAssert); } },
        { "XML document saves and loads back", XmlRoundTrip },
        { "value mapping inverts itself", MappingsInvert },
        { "value mapping refuses degenerate arguments", MappingRefusesDegenerateArguments },
        { "ZIP archive round trip", ZipRoundTrip },
        { "ZIP refuses names escaping the folder", ZipRefusesEscapingNames },
        { "version numbers compare in order", VersionsCompareInOrder },
    };

    int failed = 0;
    for (const Check& check : checks)
    {
        bool ok = false;
        try
        {
            ok = check.run();
        }
        catch (const std::exception& e)
        {
            std::printf("  %s\n", e.what());
        }
        failed += ok ? 0 : 1;
        std::printf("%-50s %s\n", check.name, ok ? "ok" : "FAILED");
    }
    std::printf("%zu passed, %d failed\n", checks.size() - failed, failed);
    return failed == 0 ? 0 : 1;
}
