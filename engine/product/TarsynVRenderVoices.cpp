#include "engine/product/TarsynVProcessor.h"

#include "engine/framework/Float4.h"
#include "engine/framework/MidiEventQueue.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

namespace Orvessa::Processor {

namespace {

using namespace TarsynVModules;

// The voices are summed at a quarter each; the final output is lifted by about 6.68 dB.
constexpr float kVoiceSumGain = 0.25f;
constexpr float kOutputGain = 2.1583407f;

// Matrix sources recomputed before the voices: velocity, aftertouch and mod-wheel curves.
constexpr std::array<uint32_t, 3> kCurveSources = { kSrcVelocityCurve, kSrcAfterTouchCurve, kSrcModWheelCurve };


struct NoteFrequencyTable
{
    std::array<float, 128> hz {};
    NoteFrequencyTable()
    {
        for (int n = 0; n < 128; ++n)
            hz[static_cast<size_t>(n)] = static_cast<float>(440.0 * std::exp2((n - 69) / 12.0));
    }
};

const NoteFrequencyTable kNoteFrequencies;

float Exp2Semitones(float semitones)
{
    return std::exp2(semitones * (1.0f / 12.0f));
}

// The module step: prepare, and when the block fits the module, render and clear its flags.
template <typename M>
void RunModule(M& module, const BlockSpec& context, float** inputs, uint32_t inputCount, float** outputs,
    uint32_t outputCount)
{
    BlockSpec block = context;
    block.inputs = inputs;
    block.inputCount = inputCount;
    block.outputs = outputs;
    block.outputCount = outputCount;
    if (!module.PrepareBlock(block) || block.inputCount > module.mNumInputs || block.outputCount > module.mNumOutputs)
        return;
    module.ProcessBlock(block);
    module.mJustReset = false;
    module.SetDirty(false);
}

template <typename M, typename Record>
void RunModule(M& module, const BlockSpec& context, Record& record)
{
    RunModule(module, context, record.inputs.data(), Record::kInputCount, record.outputs.data(), Record::kOutputCount);
}

template <typename Bank, typename Record>
void RunBank(Bank& bank, const BlockSpec& context, Record& record, const uint32_t* voices, uint32_t count)
{
    BlockSpec block = context;
    block.inputs = record.inputs.data();
    block.inputCount = Record::kInputCount;
    block.outputs = record.outputs.data();
    block.outputCount = Record::kOutputCount;
    bank.ProcessVoices(block, engine::VoiceList { count, voices });
}

template <typename Bank, typename Record, typename List>
void RunBank(Bank& bank, const BlockSpec& context, Record& record, const List& voices)
{
    RunBank(bank, context, record, voices.data(), static_cast<uint32_t>(voices.size()));
}

// A function generator writes one value per block into its matrix cell at control rate, but a
// whole block once its "ControlRate" is switched off (a host or preset can write it): the bank
// renders into the nine buffers given, and each cell takes the newest value of its copy.
template <typename List>
void RunFunctionBank(FunctionBank& bank, const BlockSpec& context, const ChannelRecord<18, 9>& record,
    const List& voices, float* const* rendered)
{
    const uint32_t frames = context.frameCount;
    if (frames == 0)
        return;
    ChannelRecord<18, 9> through = record;
    for (uint32_t k = 0; k < 9; ++k)
    {
        through.outputs[k] = rendered[k];
        std::fill_n(rendered[k], frames, record.outputs[k] != nullptr ? *record.outputs[k] : 0.0f);
    }
    RunBank(bank, context, through, voices);
    for (uint32_t k = 0; k < 9; ++k)
    {
        if (record.outputs[k] != nullptr)
            *record.outputs[k] = rendered[k][bank.GetClone(k < 8 ? k : 0)->IsControlRate() ? 0 : frames - 1];
    }
}

void Silence(float** channels, uint32_t count, uint32_t frames)
{
    if (channels == nullptr)
        return;
    for (uint32_t channel = 0; channel < count; ++channel)
    {
        if (channels[channel] != nullptr)
            std::fill_n(channels[channel], frames, 0.0f);
    }
}

void Fill(float* out, float value, uint32_t frames)
{
    const Float4 v = Splat4(value);
    for (uint32_t n = 0; n + 4 <= frames; n += 4)
        Store4(out + n, v);
}

// Sheds load: gently (releasing) where the voice manager can, else by quick fades.
template <typename Manager>
void ShedVoicesOf(Manager& manager, int32_t count)
{
    if constexpr (requires { manager.ShedVoices(count); })
        manager.ShedVoices(count);
    else
        manager.KillVoices(count);
}

// A voice list as the banks take it: fixed storage, never allocates.
struct ListView
{
    const uint32_t* voices;
    uint32_t count;
    const uint32_t* data() const { return voices; }
    uint32_t size() const { return count; }
};

} // namespace

void TarsynVProcessor::FillMixRamp(float* out, uint32_t frames)
{
    dsp::SmootherLPF& mix = mMixSmoother;
    const double target = mix.mTarget;
    if (mix.mCurrent == target)
    {
        Fill(out, static_cast<float>(target), frames);
        return;
    }
    // The one-pole run in groups of four: the deviation from the target at the four samples of
    // a group shrinks by decay^4 from one group to the next.
    const double decay = 1.0 - mix.mCoef;
    const double snap = decay < 1.0 && mix.mCoef > 0.0 ? mix.mThreshold * decay / mix.mCoef : 0.0;
    double deviation[4];
    double step = decay;
    for (double& d : deviation)
    {
        d = (mix.mCurrent - target) * step;
        step *= decay;
    }
    double last = mix.mCurrent;
    for (uint32_t n = 0; n + 4 <= frames; n += 4)
    {
        for (uint32_t k = 0; k < 4; ++k)
        {
            last = std::fabs(deviation[k]) < snap ? target : target + deviation[k];
            // Once on the target it stays there, as the smoother does.
            if (last == target)
                deviation[k] = 0.0;
            out[n + k] = static_cast<float>(last);
            deviation[k] *= mix.mCoef4;
        }
    }
    mix.mCurrent = last;
}

void TarsynVProcessor::MixVoices(uint32_t frames)
{
    float* left = ScratchBuffer(kVoiceSumLeft);
    float* right = ScratchBuffer(kVoiceSumRight);
    Fill(left, 0.0f, frames);
    Fill(right, 0.0f, frames);
    const float* mix = ScratchBuffer(kMixRamp);
    const Float4 zero = Splat4(0.0f);
    const Float4 one = Splat4(1.0f);
    const Float4 two = Splat4(2.0f);
    const Float4 quarter = Splat4(kVoiceSumGain);
    for (const uint32_t v : mCountedVoices)
    {
        // The amplifiers' outputs 0 and 1 are the left and right channels of a layer.
        const float* left1 = ScratchBuffer(kVcaOut0Layer1 + v);
        const float* left2 = ScratchBuffer(kVcaOut0Layer2 + v);
        const float* right1 = ScratchBuffer(kVcaOut1Layer1 + v);
        const float* right2 = ScratchBuffer(kVcaOut1Layer2 + v);
        for (uint32_t n = 0; n + 4 <= frames; n += 4)
        {
            // "Mix" runs 0 to 2: 0 is layer two alone, 1 both layers, 2 layer one alone.
            const Float4 m = Load4(mix + n);
            const Float4 g1 = quarter * Min4(Max4(m, zero), one);
            const Float4 g2 = quarter * (two - Min4(Max4(m, one), two));
            const Float4 l = g1 * Load4(left1 + n) + g2 * Load4(left2 + n);
            const Float4 r = g1 * Load4(right1 + n) + g2 * Load4(right2 + n);
            Store4(left + n, Load4(left + n) + l);
            Store4(right + n, Load4(right + n) + r);
        }
    }
}

void TarsynVProcessor::HandleBlockNotes(const MidiEventQueue* events)
{
    if (events == nullptr)
        return;
    for (const MidiEventQueue::Entry& event : *events)
    {
        if (event.kind != 1 && event.kind != 2)
            continue;
        const uint8_t status = event.Status();
        if (status < 0x80 || status > 0x9F)
            continue;
        // The tuning master's note filter runs inside, through GetTuningClient.
        HandleNoteEvent(status, event.Data1(), event.data2);
    }
    UpdateVoices();
}

void TarsynVProcessor::RecomputeCurveSources()
{
    ModulationsManager& matrix = GetChild<kModulationsHandler>().Matrix();
    for (const uint32_t s : kCurveSources)
        matrix.UpdateSourceNow(s);
}

void TarsynVProcessor::WriteVoiceSources(uint32_t frames)
{
    ModulationsManager& matrix = GetChild<kModulationsHandler>().Matrix();
    if (!matrix.IsPrepared() || frames == 0)
        return;
    // The newest value a module wrote: its only one at control rate, else the block's last.
    const auto newest = [frames](const auto& module, const float* out) {
        return out[module.IsControlRate() ? 0 : frames - 1];
    };
    // Sources 0, 1, 4, 5, 2, 3: both LFOs, both amplifier envelopes, both filter envelopes.
    LfoBank& lfo1 = GetChild<kLfo1>();
    LfoBank& lfo2 = GetChild<kLfo2>();
    VcaEnvBank& vcaEnv1 = GetChild<kVcaEnv1>();
    VcaEnvBank& vcaEnv2 = GetChild<kVcaEnv2>();
    VcfEnvBank& vcfEnv1 = GetChild<kVcfEnv1>();
    VcfEnvBank& vcfEnv2 = GetChild<kVcfEnv2>();
    const uint32_t* slots = GetUsableVoices();
    for (uint32_t i = 0; i < GetUsableVoiceCount(); ++i)
    {
        const uint32_t v = slots[i];
        *matrix.GetVoiceSource(v, kSrcLfo1) = newest(*lfo1.GetClone(v), ScratchBuffer(kLfoVoice1 + v));
        *matrix.GetVoiceSource(v, kSrcLfo2) = newest(*lfo2.GetClone(v), ScratchBuffer(kLfoVoice2 + v));
        *matrix.GetVoiceSource(v, kSrcVcaEnv1) = newest(*vcaEnv1.GetClone(v), ScratchBuffer(kVcaEnvOut1 + v));
        *matrix.GetVoiceSource(v, kSrcVcaEnv2) = newest(*vcaEnv2.GetClone(v), ScratchBuffer(kVcaEnvOut2 + v));
        *matrix.GetVoiceSource(v, kSrcVcfEnv1) = newest(*vcfEnv1.GetClone(v), ScratchBuffer(kVcfEnvOut1 + v));
        *matrix.GetVoiceSource(v, kSrcVcfEnv2) = newest(*vcfEnv2.GetClone(v), ScratchBuffer(kVcfEnvOut2 + v));
    }
    // A shared LFO runs as copy 0.
    *matrix.GetMonoSource(0) = newest(*lfo1.GetClone(0), ScratchBuffer(kLfoShared1));
    *matrix.GetMonoSource(1) = newest(*lfo2.GetClone(0), ScratchBuffer(kLfoShared2));
}

VoiceFrequencies TuneVoice(const TarsynVControlState& controls, float untunedKey)
{
    const auto clampHz = [](float hz) { return hz > 0.01f ? std::min(hz, 40000.0f) : 0.01f; };
    VoiceFrequencies tuned;
    tuned.key = untunedKey * controls.masterTune;
    tuned.layer1 = clampHz(Exp2Semitones(controls.feetSemitones[0]) * tuned.key);
    tuned.layer2 = clampHz(Exp2Semitones(controls.feetSemitones[1] + controls.detune) * tuned.key);
    return tuned;
}

void TarsynVProcessor::UpdateVoicePitches()
{
    PitchGlider& bendGlider = GetChild<kGliderInitialBend>();
    PitchGlider& noteGlider = GetChild<kGlider>();
    VcoBank& vco1 = GetChild<kVco1>();
    VcoBank& vco2 = GetChild<kVco2>();
    VcfBank& vcf1 = GetChild<kVcf1>();
    VcfBank& vcf2 = GetChild<kVcf2>();
    const bool follow = OwnPlain(kReleaseMode) > 0.5f;
    const float bend = mPitchBendSmoother.mCurrent;
    for (const uint32_t v : mCountedVoices)
    {
        if (v >= kVoiceCount)
            continue;
        const float p = noteGlider.GetPitch(v);
        // The glider keeps its pitch within the note range; anything else plays its nearest end.
        const float note = p >= 0.0f ? std::min(p, 127.0f) : 0.0f;
        const auto i = static_cast<uint32_t>(note);
        const float detune = mControls.unisonActive ? mUnisonDetune[v] : 0.0f;
        const float base = kNoteFrequencies.hz[i] * Exp2Semitones(note - static_cast<float>(i) + detune);

        // A released key keeps the bend it had, unless the voices follow the wheel to the end.
        if (follow || mVoices[v].released == 0)
            mHeldBend[v] = bend;
        // What is left of the initial bend.
        const float initial = bendGlider.GetPitch(v) - bendGlider.smoothers[v].mTarget;
        const float untuned = mPitchBendLinear
            ? (mHeldBend[v] + 1.0f) * Exp2Semitones(initial + mVoiceBend[v]) * base
            : Exp2Semitones(initial + mHeldBend[v] + mVoiceBend[v]) * base;
        const VoiceFrequencies tuned = TuneVoice(mControls, untuned);
        mKeyFrequency[v] = tuned.key;

        dsp::ForwardPlainValue(*vcf1.GetClone(v), VCF::kKeytrackFreq, tuned.key);
        dsp::ForwardPlainValue(*vcf2.GetClone(v), VCF::kKeytrackFreq, tuned.key);
        dsp::ForwardPlainValue(*vco1.GetClone(v), VCO::kFreq, tuned.layer1);
        dsp::ForwardPlainValue(*vco2.GetClone(v), VCO::kFreq, tuned.layer2);
    }
}

void TarsynVProcessor::RunSubOscillator(const BlockSpec& block)
{
    // Its output is one matrix cell, but the generator renders a whole block once its
    // "ControlRate" is switched off (a host or preset can write it): it renders into the voice
    // sum, which is free until the voices are mixed, and the cell takes the block's first value,
    // the one it holds at control rate.
    ChannelRecord<2, 1>& record = mIO.subOsc;
    float* cell = record.outputs[0];
    float* rendered[1] = { ScratchBuffer(kVoiceSumLeft) };
    rendered[0][0] = cell != nullptr ? *cell : 0.0f;
    RunModule(GetChild<kSubOsc>(), block, record.inputs.data(), ChannelRecord<2, 1>::kInputCount, rendered,
        ChannelRecord<2, 1>::kOutputCount);
    if (cell != nullptr)
        *cell = rendered[0][0];
}

void TarsynVProcessor::WriteEditorFeedback(const BlockSpec& block)
{
    if (block.transportFlag == 1 || !IsGuiVisible() || IsPresetLoading() || !IsPresetLoaded())
        return;
    if (block.feedback == nullptr)
        return;
    ModulationsHandler& handler = GetChild<kModulationsHandler>();
    ModulationsManager& matrix = handler.Matrix();
    float mixer = 0.0f;
    if (matrix.IsPrepared())
    {
        const int32_t shown = matrix.GetDisplayedVoice();
        mixer = handler.mMixerPerVoice && shown >= 0 ? *matrix.GetVoiceSource(static_cast<uint32_t>(shown), kSrcMixer)
                                                     : *matrix.GetMonoSource(kSrcMixer);
    }
    const float values[3] = { mEditorCells[0] != nullptr ? *mEditorCells[0] : 0.0f,
        mEditorCells[1] != nullptr ? *mEditorCells[1] : 0.0f, mixer };
    const uint32_t channels = std::min<uint32_t>(block.feedbackCount, 3);
    for (uint32_t c = 0; c < channels; ++c)
    {
        if (block.feedback[c] != nullptr)
            Fill(block.feedback[c], values[c], block.frameCount);
    }
}

void TarsynVProcessor::LimitPolyphony()
{
    engine::CpuUsageLimiter& limiter = GetLimiter();
    uint32_t shed = 0;
    if (limiter.IsEnabled())
    {
        const double scale = limiter.GetCostScale();
        const double whole = static_cast<double>(limiter.GetFullHistory().Newest()) * 100.0;
        const double perVoice = static_cast<double>(limiter.GetPerVoiceHistory().Newest()) * 100.0;
        const uint32_t active = mCountedVoices.Size();
        const double allowed = limiter.GetLimitPercent();
        const double estimate = whole * scale + active * perVoice * scale;
        if (estimate > std::min(1.05 * allowed, 100.0) && perVoice * scale > 0.0001)
        {
            const double excess = std::ceil((estimate - allowed) / (perVoice * scale));
            shed = excess > 0.0 ? static_cast<uint32_t>(std::min<double>(excess, active)) : 0;
        }
    }
    mCpuLimiting = shed > 0;
    ShedVoicesOf(static_cast<engine::IUniformUnisonVoiceManager&>(*this), static_cast<int32_t>(shed));

    if (mCpuLimiting || (limiter.IsEnabled() && limiter.GetStartsInBlock() > 0))
    {
        mPolyDisplayCountdown = kPolyDisplayDelay;
        return;
    }
    if (mPolyDisplayCountdown == 0 || --mPolyDisplayCountdown != 0)
        return;
    const engine::CpuUsageLimiter::Headroom headroom = limiter.GetVoiceHeadroom();
    if (!headroom.valid)
        return;
    const float voices = static_cast<float>(std::min(GetUsableVoiceCount(), headroom.voices));
    if (OwnPlain(kLimitedPolyphonyDisplay) == voices)
        return;
    SetOwnPlain(kLimitedPolyphonyDisplay, voices);
    const float normalized = mParams[kLimitedPolyphonyDisplay - kFirstOwnId].GetNormalizedValue();
    if (!IsPresetLoading())
        ValuePackets().Push(kLimitedPolyphonyDisplay, normalized);
}

void TarsynVProcessor::SelectOscillatorSines(uint32_t frames)
{
    // An amplifier that rests its sine-like level at zero never hears that wave: the oscillator
    // leaves it unrendered, and the channel holds silence.
    for (uint32_t layer = 0; layer < 2; ++layer)
    {
        VcaBank& amplifiers = layer == 0 ? GetChild<kVca1>() : GetChild<kVca2>();
        auto& oscillatorChannels = mIO.vco[layer];
        auto& amplifierChannels = mIO.vca[layer];
        for (uint32_t v = 0; v < kVoiceCount; ++v)
        {
            float* sine = ScratchBuffer((layer == 0 ? kVcoSine1 : kVcoSine2) + v);
            const bool wanted = amplifiers.GetClone(v)->WantsSineInput(
                amplifierChannels.Input(v, VCA::kInputCount, VCA::kSineLevelModInput));
            oscillatorChannels.Output(v, VCO::kOutputCount, 1) = wanted ? sine : nullptr;
            if (!wanted)
                Fill(sine, 0.0f, frames);
        }
    }
}

uint32_t TarsynVProcessor::RenderVoices(BlockSpec& block)
{
    // The host's buffers may still hold an earlier block: clear them before anything, so that a
    // panic or a preset load, which render nothing, hand back silence rather than stale audio.
    Silence(block.outputs, block.outputCount, block.frameCount);
    Silence(block.feedback, block.feedbackCount, block.frameCount);
    const uint32_t frames = block.frameCount;
    // Before preparation, or with a block longer than prepared for, there is nowhere to render.
    if (mScratchStride == 0 || frames > mScratchStride)
        return 1;

    engine::CpuUsageLimiter& limiter = GetLimiter();
    limiter.StartMeasure(engine::CpuUsageLimiter::kFullProcess);

    RunModule(GetChild<kVelocityCurve>(), block, nullptr, 0, nullptr, 0);
    RunModule(GetChild<kAfterTouchCurve>(), block, nullptr, 0, nullptr, 0);
    RunModule(GetChild<kModWheelCurve>(), block, nullptr, 0, nullptr, 0);
    RunModule(GetChild<kKbdCurve>(), block, nullptr, 0, nullptr, 0);

    // Every note reaches the voices through the arpeggiator's event list.
    mArpeggiatorEvents.Clear();
    {
        BlockSpec arpBlock = block;
        arpBlock.midiOut = &mArpeggiatorEvents;
        RunModule(GetChild<kArp>(), arpBlock, mIO.arp);
    }

    BeginBlock();
    HandleBlockNotes(&mArpeggiatorEvents);

    // Voices to render: the playing ones and the one the editor shows.
    ModulationsHandler& handler = GetChild<kModulationsHandler>();
    ModulationsManager& matrix = handler.Matrix();
    mRenderList.clear();
    for (const uint32_t v : mCountedVoices)
        mRenderList.push_back(v);
    const int32_t shown = matrix.GetDisplayedVoice();
    if (shown >= 0 && shown < static_cast<int32_t>(kVoiceCount) && !mCountedVoices.Contains(static_cast<uint32_t>(shown))
        && mRenderList.size() < mRenderList.capacity())
        mRenderList.push_back(static_cast<uint32_t>(shown));
    handler.SetVoiceList(&mRenderList);
    std::array<uint32_t, kVoiceCount> snapshot {};
    const auto snapshotCount = static_cast<uint32_t>(std::min<size_t>(mRenderList.size(), snapshot.size()));
    std::copy_n(mRenderList.begin(), snapshotCount, snapshot.begin());
    const ListView renderList { snapshot.data(), snapshotCount };
    const ListView slots { GetUsableVoices(), GetUsableVoiceCount() };
    const ListView active { mCountedVoices.begin(), mCountedVoices.Size() };

    RecomputeCurveSources();

    limiter.StartMeasure(engine::CpuUsageLimiter::kVoicesProcess);

    PitchGlider& noteGlider = GetChild<kGlider>();
    if (mMtsClient != nullptr)
        noteGlider.RetuneVoices(mCountedVoices, mMtsClient.get());
    RunModule(noteGlider, block, mIO.glider);

    RunBank(GetChild<kLfo1>(), block, mIO.lfo[0], mControls.lfoMode[0] == 2 ? slots : renderList);
    RunBank(GetChild<kLfo2>(), block, mIO.lfo[1], mControls.lfoMode[1] == 2 ? slots : renderList);
    RunBank(GetChild<kVcaEnv1>(), block, mIO.vcaEnv[0], renderList);
    RunBank(GetChild<kVcaEnv2>(), block, mIO.vcaEnv[1], renderList);
    RunBank(GetChild<kVcfEnv1>(), block, mIO.vcfEnv[0], renderList);
    RunBank(GetChild<kVcfEnv2>(), block, mIO.vcfEnv[1], renderList);

    WriteVoiceSources(frames);
    ProcessExpression(block);

    // A panic renders nothing further; the notes above still count. A preset load renders on: its
    // start stopped the voices, and the effects ring out.
    if (OwnPlain(kPanicId) > 0.0f)
        return 1;

    RunModule(GetChild<kGliderInitialBend>(), block, nullptr, 0, nullptr, 0);
    mPitchBendSmoother.Next();
    UpdateVoicePitches();

    RunBank(GetChild<kInitialLevelEnv1>(), block, mIO.dispersedEnv[0], active);
    RunBank(GetChild<kInitialLevelEnv2>(), block, mIO.dispersedEnv[1], active);
    RunBank(GetChild<kInitialBrillianceEnv1>(), block, mIO.dispersedEnv[2], active);
    RunBank(GetChild<kInitialBrillianceEnv2>(), block, mIO.dispersedEnv[3], active);
    RunSubOscillator(block);
    // The filters' outputs are free until the filters run.
    float* functionBlocks[9];
    for (uint32_t k = 0; k < 9; ++k)
        functionBlocks[k] = ScratchBuffer(kVcfOut1 + k);
    RunFunctionBank(GetChild<kFunction1>(), block, mIO.function[0], mControls.functionPoly[0] ? renderList : slots,
        functionBlocks);
    RunFunctionBank(GetChild<kFunction2>(), block, mIO.function[1], mControls.functionPoly[1] ? renderList : slots,
        functionBlocks);
    RunFunctionBank(GetChild<kFunction3>(), block, mIO.function[2], mControls.functionPoly[2] ? renderList : slots,
        functionBlocks);
    RunModule(handler, block, nullptr, 0, nullptr, 0);
    static constexpr std::array<uint32_t, 2> kNoiseCopies = { 0, 1 };
    RunBank(GetChild<kNoise>(), block, mIO.noise, kNoiseCopies);
    SelectOscillatorSines(frames);
    RunBank(GetChild<kVco1>(), block, mIO.vco[0], slots);
    RunBank(GetChild<kVco2>(), block, mIO.vco[1], slots);
    RunBank(GetChild<kVcf1>(), block, mIO.vcf[0], active);
    RunBank(GetChild<kVcf2>(), block, mIO.vcf[1], active);
    RunBank(GetChild<kVca1>(), block, mIO.vca[0], active);
    RunBank(GetChild<kVca2>(), block, mIO.vca[1], active);

    FillMixRamp(ScratchBuffer(kMixRamp), frames);
    MixVoices(frames);

    limiter.StopMeasure(engine::CpuUsageLimiter::kVoicesProcess);

    RunModule(GetChild<kRingMod>(), block, mIO.ringMod);
    RunModule(GetChild<kWah>(), block, mIO.wah);
    RunModule(GetChild<kChorus>(), block, mIO.chorus);
    RunModule(GetChild<kHwOutput>(), block, mIO.hwOutput);
    RunModule(GetChild<kEffectsRack>(), block, mIO.effects);

    if (frames >= 4 && block.outputs != nullptr && block.outputCount >= 2)
    {
        const Float4 gain = Splat4(kOutputGain);
        const float* resultLeft = ScratchBuffer(kEffectsLeft);
        const float* resultRight = ScratchBuffer(kEffectsRight);
        float* left = block.outputs[0];
        float* right = block.outputs[1];
        for (uint32_t n = 0; n + 4 <= frames; n += 4)
        {
            if (left != nullptr)
                Store4(left + n, gain * Load4(resultLeft + n));
            if (right != nullptr)
                Store4(right + n, gain * Load4(resultRight + n));
        }
    }

    WriteEditorFeedback(block);
    limiter.StopMeasure(engine::CpuUsageLimiter::kFullProcess);
    LimitPolyphony();
    return 1;
}

} // namespace Orvessa::Processor
