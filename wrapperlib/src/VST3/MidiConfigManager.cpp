#include "wrapperlib/src/VST3/MidiConfigManager.h"

#include <algorithm>

namespace Orvessa::WrapperLib {

const SMidiAssignment* MidiConfigManager::FindAssignment(uint32_t controller, uint32_t channel, bool withFallback) const
{
    for (uint32_t index = kCurrent; index <= (withFallback ? kFallback : kCurrent); ++index)
    {
        const auto found = mConfigs[index].mAssignments.find(Key(controller, channel));
        if (found != mConfigs[index].mAssignments.end())
            return &found->second;
    }
    return nullptr;
}

std::vector<std::pair<uint32_t, uint32_t>> MidiConfigManager::AssignmentsOf(uint32_t id, uint32_t index) const
{
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (const auto& [key, assignment] : Config(index).mAssignments)
        if (assignment.mParamId == id)
            pairs.emplace_back(key % kControllersPerChannel, key / kControllersPerChannel);
    return pairs;
}

bool MidiConfigManager::SetMIDICCAssigned(uint32_t id, int32_t controller, int32_t channel, uint32_t index)
{
    std::map<uint32_t, SMidiAssignment>& assignments = Config(index).mAssignments;
    if (controller >= 0 && (controller >= static_cast<int32_t>(kControllersPerChannel) || channel < 0 || channel > 15))
        return false;
    if (controller >= 0)
    {
        const auto held = assignments.find(Key(static_cast<uint32_t>(controller), static_cast<uint32_t>(channel)));
        if (held != assignments.end() && held->second.mParamId == id && AssignmentsOf(id, index).size() == 1)
            return false;
    }
    bool changed = false;
    for (auto it = assignments.begin(); it != assignments.end();)
    {
        if (it->second.mParamId == id)
        {
            it = assignments.erase(it);
            changed = true;
        }
        else
            ++it;
    }
    if (controller < 0)
        return changed;
    SMidiAssignment assignment;
    assignment.mParamId = id;
    assignments[Key(static_cast<uint32_t>(controller), static_cast<uint32_t>(channel))] = assignment;
    return true;
}

void MidiConfigManager::MarkConfigModified(uint32_t index)
{
    SMidiConfig& config = Config(index);
    if (index == kCurrent && config.mReadOnly)
    {
        for (int n = 1; n <= 99; ++n)
        {
            const std::string name = config.mName + "_" + std::to_string(n);
            if (std::find(mKnownNames.begin(), mKnownNames.end(), name) != mKnownNames.end())
                continue;
            config.mName = name;
            mKnownNames.push_back(name);
            config.mReadOnly = false;
            break;
        }
    }
    config.mModified = true;
}

bool MidiConfigManager::ApplyTakeover(uint32_t /*index*/, uint32_t /*controller*/, uint32_t /*channel*/,
                                      int32_t /*mode*/, float& value, float target) const
{
    // Every mode jumps to the control's value until per-control pick-up state exists.
    value = target;
    return true;
}

} // namespace Orvessa::WrapperLib
