// Exercises the core utility library end to end and reports each check on standard output.

#include "basictools/CException.h"
#include "basictools/logging/CLog.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Check
{
    const char* name;
    std::function<bool()> run;
};

} // namespace

int main()
{
    const std::vector<Check> checks = {
        { "exception carries its source location",
          [] {
              try
              {
                  ORV_THROW("probe");
              }
              catch (const Orvessa::CException& e)
              {
                  return std::string(e.what()).find("main.cpp:") != std::string::npos;
              }
              return false;
          } },
        { "unconfigured logger stays silent", [] { return !CLog::GetInstance()->IsEnabled("init", CLog::kAssert); } },
    };

    int failed = 0;
    for (const Check& check : checks)
    {
        const bool ok = check.run();
        failed += ok ? 0 : 1;
        std::printf("%-50s %s\n", check.name, ok ? "ok" : "FAILED");
    }
    std::printf("%zu passed, %d failed\n", checks.size() - failed, failed);
    return failed == 0 ? 0 : 1;
}
