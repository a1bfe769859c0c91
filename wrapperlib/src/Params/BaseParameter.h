#pragma once
// A parameter object: the current value of one parameter id of one instrument slot, with its
// name, units, items and default, telling the listeners of that id when the value changes.

#include "wrapperlib/src/Params/ParamValue.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orvessa::WrapperLib {

class ParamListenerRegistry;

// What every parameter answers; BaseParameter implements it.
class ParamInterface
{
public:
    virtual ~ParamInterface() = default;
    virtual const ParamValue& GetValue() const = 0;
    virtual const std::string& GetName() const = 0;
    virtual uint32_t GetId() const = 0;
    virtual float GetDefaultValue() const = 0;
    virtual bool IsDiscrete() const = 0;
    virtual uint32_t GetNbItems() const = 0;
    virtual void SetName(const std::string& name) = 0;
    virtual void SetDefaultValue(float value) = 0;
    // Tells the listeners of this id `value`, storing nothing.
    virtual void NotifyListeners(const ParamValue& value, uint32_t origin) = 0;
    // Takes over a value already stored.
    virtual void SetValue(const ParamValue& value, uint32_t origin) = 0;
};

// How UpdateValue tells the listeners.
enum ENotifyMode : int32_t
{
    kNotifyNobody = 0,
    kNotifyAlways = 1,
    kNotifyWhenChanged = 2,
};

class BaseParameter : public ParamInterface
{
public:
    BaseParameter(uint32_t id, std::string name, bool discrete, const std::vector<std::string>* items,
                  std::string units, float defaultValue, ParamListenerRegistry* registry);
    BaseParameter(const BaseParameter&) = default;
    BaseParameter& operator=(const BaseParameter&) = default;

    // The one way the owner changes the value: store it, let the kind take it over, and notify
    // per `mode`. A silent update leaves the change pending for the next notifying one.
    void UpdateValue(ParamValue&& value, uint32_t origin, int32_t mode);

    const ParamValue& GetValue() const override { return mValue; }
    const std::string& GetName() const override { return mName; }
    uint32_t GetId() const override { return mId; }
    float GetDefaultValue() const override { return mDefault; }
    bool IsDiscrete() const override { return mDiscrete; }
    uint32_t GetNbItems() const override { return static_cast<uint32_t>(mItems->size()); }
    void SetName(const std::string& name) override { mName = name; }
    void SetDefaultValue(float value) override { mDefault = value; }
    void NotifyListeners(const ParamValue& value, uint32_t origin) override;

    const std::string& GetUnits() const { return mUnits; }
    const std::vector<std::string>& GetItems() const { return *mItems; }
    bool IsChangePending() const { return mChangePending; }
    void SetChangePending(bool pending) { mChangePending = pending; }
    // Whether a stored preference or preset value reached the parameter since it was made.
    bool IsTouched() const { return mTouched; }
    void MarkTouched() { mTouched = true; }
    // Stores a value with no take-over and no notification (the owner's copy of a set).
    ParamValue& MutableValue() { return mValue; }
    ParamListenerRegistry* GetRegistry() const { return mRegistry; }
    // Parameters of a set that is not live tell nobody.
    void SetRegistry(ParamListenerRegistry* registry) { mRegistry = registry; }

protected:
    ParamValue mValue;
    std::string mName;
    std::string mUnits;
    const std::vector<std::string>* mItems;
    ParamListenerRegistry* mRegistry;
    uint32_t mId;
    float mDefault;
    bool mDiscrete;
    bool mChangePending = false;
    bool mTouched = false;
};

// A parameter the host never sees: its value is all there is.
class InternalParam : public BaseParameter
{
public:
    using BaseParameter::BaseParameter;
    void SetValue(const ParamValue&, uint32_t) override {}
};

// The list that stands for "no items".
const std::vector<std::string>& NoItems();

} // namespace Orvessa::WrapperLib
