#include "platform/vst3/PluginFactory.h"

#include <cstring>
#include <new>

namespace Steinberg {

namespace {

template <typename Info>
tresult CopyClassInfo(const Info* source, Info* target)
{
    if (source == nullptr || target == nullptr)
        return kInvalidArgument;
    std::memcpy(target, source, sizeof(Info));
    return kResultOk;
}

} // namespace

CPluginFactory::CPluginFactory(const PFactoryInfo& info) : mFactoryInfo(info)
{
}

CPluginFactory::~CPluginFactory() = default;

bool CPluginFactory::registerClass(const PClassInfo2& info, CreateFunction create, void* context)
{
    if (create == nullptr)
        return false;
    try
    {
        if (mClasses.size() == mClasses.capacity())
            mClasses.reserve(mClasses.capacity() + kTableGrowth);
        ClassEntry entry;
        entry.info8 = info;
        entry.info16.fromAscii(info);
        entry.create = create;
        entry.context = context;
        mClasses.push_back(entry);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

bool CPluginFactory::isClassRegistered(const FUID& cid) const
{
    for (const ClassEntry& entry : mClasses)
    {
        if (FUnknownPrivate::iidEqual(entry.info8.cid, cid.toTUID()))
            return true;
    }
    return false;
}

tresult PLUGIN_API CPluginFactory::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPluginFactory::iid)
        || FUnknownPrivate::iidEqual(iid, IPluginFactory2::iid) || FUnknownPrivate::iidEqual(iid, IPluginFactory3::iid))
    {
        addRef();
        *obj = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API CPluginFactory::addRef()
{
    return static_cast<uint32>(++mRefCount);
}

uint32 PLUGIN_API CPluginFactory::release()
{
    const int32 remaining = --mRefCount;
    if (remaining == 0)
    {
        delete this;
        return 0;
    }
    return static_cast<uint32>(remaining);
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo(PFactoryInfo* info)
{
    if (info == nullptr)
        return kInvalidArgument;
    std::memcpy(info, &mFactoryInfo, sizeof(PFactoryInfo));
    return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses()
{
    return static_cast<int32>(mClasses.size());
}

const CPluginFactory::ClassEntry* CPluginFactory::FindEntry(int32 index) const
{
    if (index < 0 || static_cast<size_t>(index) >= mClasses.size())
        return nullptr;
    return &mClasses[static_cast<size_t>(index)];
}

tresult PLUGIN_API CPluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
    const ClassEntry* entry = FindEntry(index);
    if (info == nullptr || entry == nullptr)
        return kInvalidArgument;
    *info = PClassInfo();
    std::memcpy(info->cid, entry->info8.cid, sizeof(TUID));
    info->cardinality = entry->info8.cardinality;
    std::memcpy(info->category, entry->info8.category, sizeof(info->category));
    std::memcpy(info->name, entry->info8.name, sizeof(info->name));
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
    const ClassEntry* entry = FindEntry(index);
    return CopyClassInfo(entry != nullptr ? &entry->info8 : nullptr, info);
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
    const ClassEntry* entry = FindEntry(index);
    return CopyClassInfo(entry != nullptr ? &entry->info16 : nullptr, info);
}

tresult PLUGIN_API CPluginFactory::createInstance(FIDString cid, FIDString iid, void** obj)
{
    if (cid == nullptr || iid == nullptr || obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    for (const ClassEntry& entry : mClasses)
    {
        if (!FUnknownPrivate::iidEqual(entry.info8.cid, cid))
            continue;
        FUnknown* instance = entry.create(entry.context);
        if (instance == nullptr)
            return kOutOfMemory;
        // The creation reference is handed over to the face the host asked for.
        const tresult result = instance->queryInterface(iid, obj);
        instance->release();
        if (result != kResultOk)
            *obj = nullptr;
        return result == kResultOk ? kResultOk : kNoInterface;
    }
    return kNoInterface;
}

tresult PLUGIN_API CPluginFactory::setHostContext(FUnknown* context)
{
    mHostContext = context;
    return kResultOk;
}

} // namespace Steinberg
