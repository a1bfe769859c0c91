#include "duzezeroduzoze/src/CaseChecker.h"

#include "basictools/CException.h"
#include "basictools/NameTables.h"
#include "basictools/logging/CLog.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace Orvessa::DuzeZeroduzOze {

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

} // namespace

void CaseChecker::CheckPathCaseOnce(const std::string& path)
{
    if (!mCaseCheckEnabled || mCheckedPaths.contains(path))
        return;
    CheckPathCase(path);
    mCheckedPaths.insert(path);
}

void CaseChecker::CheckPathCase(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    fs::path current = absolute.root_path();
    for (const fs::path& element : absolute.relative_path())
    {
        const std::string wanted = element.string();
        std::string onDisk;
        bool found = false;
        for (fs::directory_iterator it(current, error), end; !error && it != end; it.increment(error))
        {
            const std::string name = it->path().filename().string();
            if (SameIgnoringCase(name, wanted))
            {
                onDisk = name;
                found = true;
                break;
            }
        }
        current /= element;
        if (!found)
            ORV_THROW("Internal error: path doesn't exist: " + current.string());
        if (onDisk != wanted)
        {
            const std::string message = "Path " + current.string() + " doesn't have the right case: expected " + onDisk;
            CLog::GetInstance()->LogMessage("gui", CLog::kError, message);
            ORV_THROW(message);
        }
    }
}

void CaseChecker::Clear()
{
    mCheckedPaths.clear();
}

void CaseChecker::SetCaseCheckEnabled(bool on)
{
    mCaseCheckEnabled = on;
    if (!on)
        mCheckedPaths.clear();
}

bool CaseChecker::CheckName(std::string_view name, size_t maxLength, std::string& message)
{
    if (maxLength < name.size())
    {
        message = "The name's length cannot exceed " + std::to_string(maxLength) + " characters";
        return false;
    }
    if (name.empty())
    {
        message = "Please enter a name for this config";
        return false;
    }
    if (name.find_first_not_of(kAllowedNameChars) != std::string_view::npos)
    {
        message = "Please use alphanumeric characters or any of ' _-.&(){}[]'";
        return false;
    }
    // Both are allowed characters, but as file names they mean this folder and the one above.
    if (name == "." || name == "..")
    {
        message = "The name cannot be '.' or '..'";
        return false;
    }
    return true;
}

} // namespace Orvessa::DuzeZeroduzOze
