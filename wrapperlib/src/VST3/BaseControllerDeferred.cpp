// Work that runs outside the call that makes it: the parameter-name resolver handed to the
// description readers, the start-up milestone and the NKS key-colour timer.

#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/logging/LoggingUsers.h"
#include "basictools/timing/StartupTime.h"
#include "wrapperlib/src/OrvessaProcessor/IPerformanceManager.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/ParamIds.h"
#include "wrapperlib/src/VST3/NKSColorUpdaterTimer.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>

namespace Orvessa::WrapperLib {

namespace {

constexpr int kNksColorDelayMs = 500;
std::atomic<bool> gFirstCreateViewRecorded { false };

float SecondsSinceStartup()
{
    const auto elapsed
        = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - GetStartupTimeOrigin());
    return static_cast<float>(elapsed.count()) * 1e-9f;
}

} // namespace

std::function<uint32_t(std::string)> BaseController::GetFunParamNameToId(uint32_t slot)
{
    return [this, slot](std::string name) -> uint32_t {
        const std::optional<uint32_t> index = GetParamIdByName(GetSlotInstrumentId(slot), name);
        return index ? slot * kParamIdsPerSlot + *index : kNoParamId;
    };
}

void BaseController::PostStartupMilestone()
{
    juce::MessageManager::callAsync([alive = std::weak_ptr<BaseController*>(mAlive)] {
        const std::shared_ptr<BaseController*> controller = alive.lock();
        if (GetLoggingUserCount() == 0 || controller == nullptr)
            return;
        if (IPerformanceManager* performance = (*controller)->mPerformanceManager)
            performance->RecordMeasurement("Boot first message", "s", SecondsSinceStartup());
    });
}

void BaseController::RecordFirstCreateView()
{
    if (mPerformanceManager == nullptr || gFirstCreateViewRecorded.exchange(true))
        return;
    mPerformanceManager->RecordMeasurement("First CreateView finished", "s", SecondsSinceStartup());
}

void BaseController::StartNksColorTimer()
{
    mNksColorTimer = std::make_unique<NKSColorUpdaterTimer>(*this);
    mNksColorTimer->startTimer(kNksColorDelayMs);
}

} // namespace Orvessa::WrapperLib
