#pragma once
// The services of the controller's neighbours that the preset manager calls: the macro mapping
// manager, the hardware output manager and a SysEx bank reader. The controller owns them, or
// has none; each is reached through `IPresetController`.

#include <cstddef>
#include <map>
#include <string>

namespace Orvessa::DuzeZeroduzOze {

// The macro and parameter mapping manager.
class IMacroMapping
{
public:
    virtual ~IMacroMapping() = default;

    virtual bool GenerateMacro(int macro, int slot) = 0;
    // Loads the mappings of the current slot.
    virtual void LoadCurrentSlot(int mode) = 0;
    virtual int GetCurrentSlot() const = 0;
    virtual void SetCurrentSlot(int slot) = 0;
    virtual bool IsAssignMode() const = 0;
    virtual void SetAssignMode(bool on) = 0;
    // Repairs mapping `index` (0 to 3) of the slot; true when it changed something.
    virtual bool FixMapping(int slot, int index) = 0;
};

// Sends names and the current preset to the maker's hardware that shows them.
class OutputHWManager
{
public:
    virtual ~OutputHWManager() = default;

    virtual void SendToHardware(const std::string& name, int flag) = 0;
    virtual void UpdatePresetInfo(int mode) = 0;
};

// A bank of SysEx programs opened from a file.
class ISysexBankReader
{
public:
    virtual ~ISysexBankReader() = default;

    virtual bool Open(const std::string& path) = 0;
    virtual std::size_t GetProgramCount() const = 0;
    virtual std::string GetProgramName(std::size_t program) const = 0;
    // The program's parameter values by parameter name.
    virtual std::map<std::string, float> GetProgramValues(std::size_t program) const = 0;
};

} // namespace Orvessa::DuzeZeroduzOze
