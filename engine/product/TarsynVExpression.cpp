#include "engine/product/TarsynVProcessor.h"

#include "engine/framework/MidiEventQueue.h"

namespace Orvessa::Processor {

namespace {


// Matrix sources of the expression values.
constexpr uint32_t kPressureCurveSource = ModulationsHandler::kAfterTouchCurveSource;
constexpr uint32_t kPressureSource = ModulationsHandler::kAfterTouchSource;
constexpr uint32_t kBrightnessSource = kSrcBrightness;
constexpr uint64_t kPressureBits = (uint64_t { 1 } << kPressureCurveSource) | (uint64_t { 1 } << kPressureSource);

constexpr uint32_t kAfterTouchMaster = ModulationsHandler::kOwnFirst + ModulationsHandler::kAfterTouchMaster;

} // namespace

void TarsynVProcessor::ResetExpressionState()
{
    ResetExpression();
    mVoiceBend.fill(0.0f);
    // The smoothers are at rest now; the matrix must not keep applying the last pressure.
    ModulationsManager& matrix = GetChild<kModulationsHandler>().Matrix();
    if (!matrix.IsPrepared())
        return;
    const float released = GetChild<kAfterTouchCurve>().Evaluate(0.0f);
    for (uint32_t voice = 0; voice < kVoices; ++voice)
    {
        *matrix.GetVoiceSource(voice, kPressureCurveSource) = released;
        *matrix.GetVoiceSource(voice, kPressureSource) = 0.0f;
    }
    SetGlobalPressure(0.0f);
}

void TarsynVProcessor::UpdateExpressionControls()
{
    auto changed = [this](uint32_t id) { return mDirty[id - kFirstOwnId] != 0; };
    const bool mpeSwitch = mParams[kMpeEnabled - kFirstOwnId].GetNormalizedValue() > 0.5f;
    ModulationsManager& matrix = GetChild<kModulationsHandler>().Matrix();

    if (changed(kMpeEnabled))
    {
        if (mpeSwitch != mMpeEnabled)
            ResetExpressionState();
        mMpeEnabled = mpeSwitch;
        if (!mpeSwitch)
            matrix.SetSourceContinuous(kBrightnessSource, false);
        else
        {
            mAftertouchShared = false;
            SetPressureSourcesShared(false);
            // Brightness moves per voice every block: its routes are summed every block.
            matrix.SetSourceContinuous(kBrightnessSource, true);
        }
    }
    if (changed(kAfterTouch))
        SetChannelAftertouch(OwnPlain(kAfterTouch));
    if (changed(kMpeGlobalBrightness))
        SetGlobalBrightness(OwnPlain(kMpeGlobalBrightness));
    if (!mpeSwitch)
        return;

    const float range = OwnPlain(kMpePitchRange);
    for (uint32_t channel = 0; channel < kMidiChannels; ++channel)
    {
        if (changed(kMpePitchBend0 + channel))
            SetChannelBend(channel, OwnPlain(kMpePitchBend0 + channel) * range);
        if (changed(kMpeAftertouch0 + channel))
            SetChannelPressure(channel, OwnPlain(kMpeAftertouch0 + channel));
        if (changed(kMpeBrightness0 + channel))
            SetChannelBrightness(channel, OwnPlain(kMpeBrightness0 + channel));
    }
}

void TarsynVProcessor::ProcessExpression(BlockSpec& block)
{
    if (!mMpeEnabled && block.midiIn != nullptr)
    {
        for (const MidiEventQueue::Entry& event : *block.midiIn)
        {
            if (event.kind != 1 && event.kind != 2)
                continue;
            if ((event.Status() & 0xF0u) == 0xA0u)
                HandleKeyPressure(event.Data1() & 0x7Fu, event.Status() & 0x0Fu,
                    static_cast<float>(event.data2) * 0.007874016f);
        }
    }
    std::array<bool, kVoices> sounding {};
    for (uint32_t voice = 0; voice < kVoices; ++voice)
        sounding[voice] = mVoices[voice].active != 0;
    StepExpression(sounding, mVoiceBend);
}

void TarsynVProcessor::SetPressureSourcesShared(bool shared)
{
    ModulationsHandler& handler = GetChild<kModulationsHandler>();
    ModulationsManager& matrix = handler.Matrix();
    matrix.SetSourceShared(kPressureCurveSource, shared, true);
    matrix.SetSourceShared(kPressureSource, shared, true);
    // The mixer reads its inputs from wherever their scope now puts them; before the matrix has
    // buffers there is nothing to point at.
    if (matrix.IsPrepared())
    {
        handler.UpdateMixerRouting(false);
        mEditorCells = { handler.mDisplaySrc1, handler.mDisplaySrc2 };
    }
}

void TarsynVProcessor::CollectVoicesForNote(uint32_t note, uint32_t channel, ExpressionManager::VoiceList& voices)
{
    for (uint32_t voice = 0; voice < kVoices; ++voice)
    {
        const VoiceInfo& info = mVoices[voice];
        if (info.active != 0 && info.noteInfo.note == note && info.noteInfo.channel == channel)
            voices.Add(voice);
    }
}

void TarsynVProcessor::SetVoicePressure(uint32_t voice, float pressure)
{
    ModulationsHandler& handler = GetChild<kModulationsHandler>();
    ModulationsManager& matrix = handler.Matrix();
    if (voice >= kVoices || !matrix.IsPrepared())
        return;
    *matrix.GetVoiceSource(voice, kPressureCurveSource) = GetChild<kAfterTouchCurve>().Evaluate(pressure);
    *matrix.GetVoiceSource(voice, kPressureSource) = pressure;

    // The shared values follow the voice pressed hardest.
    const uint32_t lead = PressureLeadVoice();
    const float leadPressure = *matrix.GetVoiceSource(lead, kPressureSource);
    handler.SetParameterValue(kAfterTouchMaster, leadPressure);
    *matrix.GetMonoSource(kPressureCurveSource) = *matrix.GetVoiceSource(lead, kPressureCurveSource);
    *matrix.GetMonoSource(kPressureSource) = leadPressure;
    matrix.MarkSourcesChanged(kPressureBits);
}

void TarsynVProcessor::SetGlobalPressure(float pressure)
{
    ModulationsHandler& handler = GetChild<kModulationsHandler>();
    ModulationsManager& matrix = handler.Matrix();
    if (matrix.IsPrepared())
    {
        *matrix.GetMonoSource(kPressureCurveSource) = GetChild<kAfterTouchCurve>().Evaluate(pressure);
        *matrix.GetMonoSource(kPressureSource) = pressure;
        matrix.MarkSourcesChanged(kPressureBits);
    }
    handler.SetParameterValue(kAfterTouchMaster, pressure);
}

void TarsynVProcessor::SetVoiceBrightness(uint32_t voice, float brightness)
{
    ModulationsManager& matrix = GetChild<kModulationsHandler>().Matrix();
    if (voice < kVoices && matrix.IsPrepared())
        *matrix.GetVoiceSource(voice, kBrightnessSource) = brightness;
}

} // namespace Orvessa::Processor
