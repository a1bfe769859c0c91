#pragma once
// The least of the MIDI output manager the controller relies on: the hardware controllers it
// knows, the one selected, their ports and the stand-alone host's MIDI settings. Nothing reads
// the controllers description into it yet; its owner fills it.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Orvessa::WrapperLib {

class BaseController;

struct SMidiControllerDescription
{
    std::string mName;
    std::array<uint8_t, 2> mCapabilities {};
    std::vector<std::string> mInputPorts;
    std::vector<std::string> mOutputPorts;
};

// The stand-alone settings of the controllers description.
struct SStandaloneMidiSettings
{
    bool mEnableMidiOutput = false;
    bool mOpenAllInputs = false;
    bool mOpenAllOutputs = false;
    std::vector<std::string> mMidiInputs;
    std::vector<std::string> mMidiOutputs;
    std::vector<std::string> mExcludedMidiInputs;
    std::vector<std::string> mExcludedMidiOutputs;
};

class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;
    virtual bool IsOpen() const { return mOpen; }
    // 1 when the keyboard's answer to a soft-connect request is good.
    virtual int32_t CheckSoftConnect(float value) { return value == mSoftConnectToken ? 1 : 0; }
    // Lets go of the device; the port stays its manager's current one.
    virtual void Release()
    {
        mOpen = false;
        ++mReleases;
    }

    bool mOpen = false;
    int32_t mReleases = 0;
    float mSoftConnectToken = 0.0f;
};

class OutputMidiManager
{
public:
    // `controller` may be null: the manager then reports port changes to nobody.
    explicit OutputMidiManager(BaseController* controller)
        : mController(controller)
    {
    }

    BaseController* GetController() const { return mController; }
    SStandaloneMidiSettings& StandaloneSettings() { return mStandalone; }
    const SStandaloneMidiSettings& StandaloneSettings() const { return mStandalone; }

    void AddController(SMidiControllerDescription description) { mControllers.push_back(std::move(description)); }
    const SMidiControllerDescription* FindController(const std::string& name) const
    {
        const auto found = std::find_if(mControllers.begin(), mControllers.end(),
                                        [&](const SMidiControllerDescription& c) { return c.mName == name; });
        return found == mControllers.end() ? nullptr : &*found;
    }
    const SMidiControllerDescription* GetCurrentController() const { return FindController(mCurrent); }
    const std::string& GetCurrentControllerName() const { return mCurrent; }
    void SelectController(const std::string& name)
    {
        mCurrent = name;
        mInputOverride.clear();
        mOutputOverride.clear();
    }
    // The controller one of whose input ports has that name becomes the current one, its input
    // port that name.
    bool SelectControllerByPortName(const std::string& port)
    {
        for (const SMidiControllerDescription& c : mControllers)
            if (std::find(c.mInputPorts.begin(), c.mInputPorts.end(), port) != c.mInputPorts.end())
            {
                SelectController(c.mName);
                mInputOverride = port;
                return true;
            }
        return false;
    }
    // The stand-alone host's choice, else the description's first.
    std::string GetInputPortName() const { return PortName(mInputOverride, &SMidiControllerDescription::mInputPorts); }
    std::string GetOutputPortName() const { return PortName(mOutputOverride, &SMidiControllerDescription::mOutputPorts); }
    void SetControllerOutputPortName(const std::string& name) { mOutputOverride = name; }

    bool IsControllerPortOpen(const std::string& name) const { return mOpenControllerPorts.count(name) != 0; }
    void OpenControllerPort(const std::string& name) { mOpenControllerPorts.insert(name); }

    MidiOutputPort* GetOutputPort() const { return mOutputPort.get(); }
    void SetOutputPort(std::unique_ptr<MidiOutputPort> port) { mOutputPort = std::move(port); }

private:
    std::string PortName(const std::string& override, std::vector<std::string> SMidiControllerDescription::*ports) const
    {
        if (!override.empty())
            return override;
        const SMidiControllerDescription* current = GetCurrentController();
        return current != nullptr && !(current->*ports).empty() ? (current->*ports).front() : std::string();
    }

    BaseController* mController;
    SStandaloneMidiSettings mStandalone;
    std::vector<SMidiControllerDescription> mControllers;
    std::string mCurrent;
    std::string mInputOverride;
    std::string mOutputOverride;
    std::set<std::string> mOpenControllerPorts;
    std::unique_ptr<MidiOutputPort> mOutputPort;
};

} // namespace Orvessa::WrapperLib
