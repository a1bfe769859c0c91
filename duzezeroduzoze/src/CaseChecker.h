#pragma once
// Letter-case checks of found resource files (a tool for resource authors, off by default) and
// the validation of names typed by the user.

#include <string>
#include <string_view>
#include <unordered_set>

namespace Orvessa::DuzeZeroduzOze {

class CaseChecker
{
public:
    virtual ~CaseChecker() = default;

    // Checks a path once while checking is on; a failing check throws and is retried next time.
    void CheckPathCaseOnce(const std::string& path);
    // Throws CException when the path is missing or an element differs in case from the disk.
    static void CheckPathCase(const std::string& path);
    // Forgets the paths already checked.
    virtual void Clear();

    void SetCaseCheckEnabled(bool on);
    bool IsCaseCheckEnabled() const { return mCaseCheckEnabled; }

    // True for an acceptable name; otherwise false with the reason in `message`.
    static bool CheckName(std::string_view name, size_t maxLength, std::string& message);

private:
    bool mCaseCheckEnabled = false;
    std::unordered_set<std::string> mCheckedPaths;
};

} // namespace Orvessa::DuzeZeroduzOze
