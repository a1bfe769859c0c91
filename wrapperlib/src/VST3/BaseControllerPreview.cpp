#include "wrapperlib/src/VST3/BaseController.h"

#include "wrapperlib/src/Preview/AudioPreviewPlayer.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"

namespace Orvessa::WrapperLib {

void BaseController::CreateAudioPreviewPlayer()
{
    mAudioPreviewPlayer.reset();
    if (HasAudioPreviewPlayer())
        mAudioPreviewPlayer = std::make_unique<AudioPreviewPlayer>();
}

void BaseController::OnPreviewPlayChanged(float value)
{
    if (mAudioPreviewPlayer == nullptr)
        return;
    if (value > 0.5f && mMessageListener != nullptr)
        mMessageListener->startTimer(BaseControllerMessageListener::kPreviewStopTimer, 50);
    mAudioPreviewPlayer->Start(value > 0.5f);
}

} // namespace Orvessa::WrapperLib
