#include "wrapperlib/src/VST3/TarsynController.h"

#include "wrapperlib/src/VST3/PluginMessageThread.h"

#include "pluginterfaces/gui/iplugview.h"

namespace Orvessa::Tarsyn {

using namespace Steinberg;
namespace MessageThread = WrapperLib::PluginMessageThread;

TarsynController::~TarsynController() = default;

tresult PLUGIN_API TarsynController::initialize(FUnknown* context)
{
    tresult result = kResultFalse;
    MessageThread::Call([&] { result = BaseController::initialize(context); });
    return result;
}

tresult PLUGIN_API TarsynController::terminate()
{
    tresult result = kResultFalse;
    MessageThread::Call([&] { result = BaseController::terminate(); });
    return result;
}

tresult PLUGIN_API TarsynController::getState(IBStream* stream)
{
    tresult result = kResultFalse;
    MessageThread::Call([&] { result = BaseController::getState(stream); });
    return result;
}

tresult PLUGIN_API TarsynController::setState(IBStream* stream)
{
    tresult result = kResultFalse;
    MessageThread::Call([&] { result = BaseController::setState(stream); });
    return result;
}

IPlugView* PLUGIN_API TarsynController::createView(FIDString name)
{
    IPlugView* view = nullptr;
    MessageThread::Call([&] { view = BaseController::createView(name); });
    return view;
}

uint32 PLUGIN_API TarsynController::release()
{
    // Only the last reference needs the trip; the others are counted where they are given back.
    if (getRefCount() > 1 || !MessageThread::IsRunning())
        return BaseController::release();
    uint32 remaining = 0;
    MessageThread::Call([&] { remaining = BaseController::release(); });
    return remaining;
}

} // namespace Orvessa::Tarsyn
