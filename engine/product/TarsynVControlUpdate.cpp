#include "engine/product/TarsynVProcessor.h"

#include "engine/product/ParameterReranging.h"
#include "engine/framework/XorShift32.h"

#include <algorithm>
#include <cmath>

namespace Orvessa::Processor {

using namespace TarsynVModules;

namespace {


// The engine index of the arpeggiator's hold.
constexpr uint32_t kArpHold = 16;

constexpr std::array<uint32_t, 9> kVoicesPerPlayMode = { 1, 1, 2, 3, 4, 5, 6, 7, 8 };
constexpr std::array<float, 6> kFeetSemitones = { 24.0f, 19.0f, 12.0f, 7.0f, 0.0f, -12.0f };
constexpr std::array<float, 8> kUnisonSpread = { -3.0f / 7.0f, 3.0f / 7.0f, -5.0f / 7.0f, 5.0f / 7.0f, -1.0f / 7.0f,
    1.0f / 7.0f, -1.0f, 1.0f };
constexpr std::array<float, 3> kGeneratorModePerLfoMode = { 2.0f, 1.0f, 2.0f };
constexpr float kReleaseOffsetMax = 9.0f;
constexpr float kReleaseOffsetMaxLong = 30.0f;
constexpr float kEnvelopeReleaseCurve = 2.3f;
constexpr float kEnvelopeReleaseCenter = 0.5f;

// A stepped value as an index into a table of count entries; NaN gives the first entry.
uint32_t StepIndex(float value, uint32_t count)
{
    if (!(value > 0.0f))
        return 0;
    return std::min(static_cast<uint32_t>(std::min(value, 1e6f)), count - 1);
}

float Clamp01(float value)
{
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}

// A slew limiter heads for a new target in its ramp time from where it stands.
void Retarget(dsp::SmootherSRL& smoother, float target)
{
    smoother.SetTarget(target);
    smoother.mRange = std::fabs(smoother.mTarget - smoother.mCurrent);
    smoother.UpdateCoefficients();
}

} // namespace

void TarsynVProcessor::SetUsableVoiceCount(engine::IUniformUnisonVoiceManager& manager, uint32_t count)
{
    manager.SetVoiceCount(count);
}

void TarsynVProcessor::SetAutoUnison(engine::IUniformUnisonVoiceManager& manager, bool on)
{
    // A change of mode makes the manager forget its voices: they are stopped and freed first, so
    // that none keeps its LED, matrix voice or expression mark.
    if (on != manager.IsUnisonEnabled())
        manager.StopAndForgetVoices();
    manager.SetUnisonEnabled(on);
}

void TarsynVProcessor::RebuildUnisonDetune()
{
    const float d = OwnPlain(kUnisonDetune);
    const uint32_t n = StepIndex(OwnPlain(kUnisonVoiceNb), 9);
    if (n <= 1)
    {
        const float a = kUnisonSpread[0] * d;
        const float b = kUnisonSpread[1] * d;
        switch (GetUnisonLevel())
        {
        case 0:
            for (uint32_t v = 0; v < 8; ++v)
                mUnisonDetune[v] = kUnisonSpread[v] * d;
            break;
        case 1:
        {
            // Two notes on the even and the odd voices: each gets both inner and both outer offsets.
            mUnisonScratch.fill(0.0f);
            const float c = kUnisonSpread[2] * d;
            const float e = kUnisonSpread[3] * d;
            mUnisonScratch = { a, b, c, e, a, b, c, e };
            static constexpr std::array<uint32_t, 8> kFrom = { 0, 1, 5, 2, 6, 3, 7, 4 };
            for (uint32_t v = 0; v < 8; ++v)
                mUnisonDetune[v] = mUnisonScratch[kFrom[v]];
            break;
        }
        case 2:
            // Four notes of two voices (v and v + 4): one below, one above.
            mUnisonScratch = { a, b, a, b, a, b, a, b };
            for (uint32_t v = 0; v < 8; ++v)
                mUnisonDetune[v] = mUnisonScratch[v < 4 ? 0 : 1];
            break;
        default:
            mUnisonDetune.fill(0.0f);
            break;
        }
        return;
    }

    mUnisonDetune.fill(0.0f);
    const uint32_t groups = std::max<uint32_t>(8 / n, 1);
    const bool odd = (n & 1u) != 0;
    for (uint32_t g = 0; g < groups; ++g)
    {
        for (uint32_t j = 0; j < n && g * n + j < 8; ++j)
        {
            float offset = 0.0f;
            if (!odd)
                offset = kUnisonSpread[j] * d;
            else if (j >= 1)
                offset = kUnisonSpread[j - 1] * d;
            mUnisonDetune[g * n + j] = offset;
        }
    }
}

void TarsynVProcessor::ApplyLfoMode(uint32_t layer, int32_t mode)
{
    if (layer < 1 || layer > 2)
        return;
    const uint32_t index = StepIndex(static_cast<float>(mode), 3);
    LfoBank& bank = layer == 1 ? GetChild<kLfo1>() : GetChild<kLfo2>();
    const uint32_t source = layer == 1 ? kSrcLfo1 : kSrcLfo2;
    const bool shared = index == 0;

    if (index == 2)
    {
        dsp::XorShift32 phases(mLfoPhaseRandom);
        const uint32_t* slots = GetUsableVoices();
        for (uint32_t i = 0; i < GetUsableVoiceCount(); ++i)
        {
            TarsynLfo* copy = bank.GetClone(slots[i]);
            const float phase = static_cast<float>(phases.Next()) * 0x1p-32f;
            if (copy != nullptr)
                copy->SetParameterValue(dsp::IGenerator::kPhaseInit, phase);
        }
        mLfoPhaseRandom = phases.GetState();
    }
    bank.mIsPoly = !shared;
    // The oscillators read the LFO output of the new scope; the scratch pool exists once prepared.
    if (mScratchStride != 0)
        WireOscillators(layer - 1, layer == 1 || mSharedNoise ? 0 : 1);

    ModulationsHandler& handler = GetChild<kModulationsHandler>();
    ModulationsManager& matrix = handler.Matrix();
    matrix.SetSourceShared(source, shared, true);
    // The LFO's own input and the pulse-width modulation depth it drives follow its scope.
    matrix.SetDestinationShared(layer == 1 ? kDstLfo1Input : kDstLfo2Input, shared);
    matrix.SetDestinationShared(layer == 1 ? kDstVco1PwmDepth : kDstVco2PwmDepth, shared);
    bank.SetParameterPlainValue(dsp::IGenerator::kMode, kGeneratorModePerLfoMode[index]);
    handler.UpdateMixerRouting(false);
}

void TarsynVProcessor::ApplyFunctionMode(uint32_t k, FunctionBank& bank, uint32_t source, uint32_t destination1,
    uint32_t destination2)
{
    if (k < 1 || k > 3)
        return;
    const uint32_t mode = StepIndex(OwnPlain(kFunctionModeOf[k - 1]), 3);
    bool perVoice = false;
    if (mode != 2)
    {
        perVoice = OwnPlain(kFunctionIsPolyOf[k - 1]) > 0.5f;
        if (mode == 0)
        {
            for (uint32_t copy = 0; copy < FunctionBank::kCopyCount; ++copy)
            {
                bank.GetClone(copy)->ResetState(false);
                bank.GetClone(copy)->SetDirty(true);
            }
            bank.ResetState(false);
            bank.SetDirty(true);
        }
    }
    mControls.functionPoly[k - 1] = perVoice;
    bank.mIsPoly = perVoice;

    ModulationsHandler& handler = GetChild<kModulationsHandler>();
    ModulationsManager& matrix = handler.Matrix();
    matrix.SetSourceShared(source, !perVoice, true);
    matrix.SetDestinationShared(destination1, !perVoice);
    matrix.SetDestinationShared(destination2, !perVoice);
    handler.UpdateMixerRouting(false);
}

bool TarsynVProcessor::UpdateControls(BlockSpec&)
{
    auto changed = [this](uint32_t id) { return mDirty[id - kFirstOwnId] != 0; };
    auto plain = [this](uint32_t id) { return OwnPlain(id); };
    ModulationsHandler& handler = GetChild<kModulationsHandler>();
    ModulationsManager& matrix = handler.Matrix();
    const bool matrixReady = matrix.IsPrepared();
    auto destination = [&](uint32_t d) { return matrixReady ? *matrix.ReadMonoDestination(d) : 0.0f; };
    auto modulated = [&](uint32_t d) { return matrix.IsDestinationModulated(d); };
    // The value the parameter's mapping gives at its own position moved by the destination's
    // value. Computed afresh from the unmodulated position every block: nothing accumulates.
    auto modulatedPlain = [&](uint32_t id, uint32_t d) {
        dsp::ModuleParam& record = mParams[id - kFirstOwnId];
        return record.NormalizedToPlain(Clamp01(record.GetNormalizedValue() + destination(d)));
    };

    // Stops the followers of every unison group within the usable voices.
    auto stopFollowers = [this] {
        const uint32_t g = GetUnisonCount();
        const uint32_t n = GetVoiceCount();
        if (g > n)
            return;
        for (uint32_t group = 0; group < n / g; ++group)
        {
            for (uint32_t j = 1; j < g; ++j)
                KillVoice(g * group + j);
        }
    };

    // Play mode and unison.
    if (changed(kPlayMode) || changed(kUnisonOn) || changed(kUnisonVoiceNb))
    {
        mControls.unisonActive = plain(kUnisonOn) > 0.5f;
        if (!mControls.unisonActive)
        {
            SetAutoUnison(*this, false);
            stopFollowers();
            SetUnisonCount(1);
            const uint32_t playMode = StepIndex(plain(kPlayMode), kVoicesPerPlayMode.size());
            mPlayMode = static_cast<int32_t>(playMode);
            const uint32_t voices = kVoicesPerPlayMode[playMode];
            SetUsableVoiceCount(*this, voices);
            if (voices == 1)
            {
                if (GetMonoMode() == 0)
                    StopVoices();
                SetMonoMode(1);
            }
            else
            {
                SetMonoMode(0);
            }
        }
        else
        {
            const uint32_t n = std::max<uint32_t>(StepIndex(plain(kUnisonVoiceNb), 9), 1);
            if (n == 1)
            {
                SetUsableVoiceCount(*this, 8);
                if (GetMonoMode() != 0 && GetUnisonCount() > 1)
                {
                    for (uint32_t voice = 1; voice < GetUnisonCount(); ++voice)
                        KillVoice(voice);
                }
                SetMonoMode(0);
                SetAutoUnison(*this, true);
                stopFollowers();
                SetUnisonCount(1);
            }
            else
            {
                SetAutoUnison(*this, false);
                const uint32_t g = GetUnisonCount();
                if (g != n)
                {
                    for (uint32_t start = 0; start < GetVoiceCount(); start += g)
                    {
                        if (GetVoice(start).active == 0)
                            continue;
                        for (uint32_t voice = start + 1; voice < start + g && voice < kVoiceCount; ++voice)
                            KillVoice(voice);
                    }
                    SetRotation(0);
                }
                SetUnisonCount(n);
                SetUsableVoiceCount(*this, n);
                if (GetMonoMode() == 0)
                    StopVoices();
                SetMonoMode(1);
            }
        }
    }

    // Unison detune.
    if (mControls.unisonActive)
        RebuildUnisonDetune();

    // Pitch bend.
    if (changed(kPitchBend) || changed(kPitchBendCourse))
    {
        const float course = plain(kPitchBendCourse);
        if (changed(kPitchBendCourse))
            mPitchBendLinear = course == 0.0f;
        Retarget(mPitchBendSmoother, plain(kPitchBend) * (course == 0.0f ? 1.0f : course));
    }

    // Foot transposition, moved by whole positions by its destinations and kept on the table.
    const float feetShift = -5.0f * destination(kDstFeet);
    auto feet = [&](uint32_t id, uint32_t d) {
        const float x = plain(id) + feetShift - 5.0f * destination(d);
        return kFeetSemitones[StepIndex(x, kFeetSemitones.size())];
    };
    mControls.feetSemitones[0] = feet(kFeet1, kDstFeet1);
    mControls.feetSemitones[1] = feet(kFeet2, kDstFeet2);

    // Detune of the second layer.
    mControls.detune = modulated(kDstDetune) ? modulatedPlain(kDetune, kDstDetune) : plain(kDetune);

    if (changed(kMasterTune))
        mControls.masterTune = plain(kMasterTune);

    // LFO modes.
    for (uint32_t layer = 1; layer <= 2; ++layer)
    {
        const uint32_t id = kLfoModeOf[layer - 1];
        if (!changed(id))
            continue;
        mControls.lfoMode[layer - 1] = static_cast<int32_t>(StepIndex(plain(id), 3));
        ApplyLfoMode(layer, mControls.lfoMode[layer - 1]);
    }

    // Rate types: 0 runs free, 1 to 3 follow the host's tempo with that list of rates.
    auto applyRateType = [&](EModule module, uint32_t id) {
        if (!changed(id))
            return;
        const uint32_t type = StepIndex(plain(id), 4);
        SetParameterPlainValue(kFirstIndex[module] + dsp::IGenerator::kMidiSync, type != 0 ? 1.0f : 0.0f);
        if (type != 0)
            SetParameterPlainValue(kFirstIndex[module] + dsp::IGenerator::kRateSyncedType, static_cast<float>(type - 1));
    };
    applyRateType(kLfo1, kLfoRateType1);
    applyRateType(kLfo2, kLfoRateType2);
    applyRateType(kSubOsc, kSubOscRateType);
    applyRateType(kArp, kArpRateType);

    // Layer mix.
    mMixSmoother.SetTarget(modulatedPlain(kMix, kDstMix));

    // Mod wheel.
    if (changed(kCtrlModWheel) && matrixReady)
    {
        const float wheel = plain(kCtrlModWheel);
        *matrix.GetMonoSource(kSrcModWheelCurve) = GetChild<kModWheelCurve>().Evaluate(wheel);
        *matrix.GetMonoSource(kSrcModWheel) = wheel;
        matrix.MarkSourcesChanged((uint64_t { 1 } << kSrcModWheelCurve) | (uint64_t { 1 } << kSrcModWheel));
    }

    // Envelope mode: the release offsets take the longer or shorter range, the knob keeps its place.
    if (changed(kEnvelopeMode))
    {
        const float position = mParams[kReleaseOffset - kFirstOwnId].GetNormalizedValue();
        const float range = plain(kEnvelopeMode) > 0.5f ? kReleaseOffsetMaxLong : kReleaseOffsetMax;
        SetExponentialRange(*this, kReleaseOffset, range);
        auto rerange = [&](auto& bank, uint32_t index) {
            RerangeParameter(bank, index, MappingTools::kCodeX, false, 0.0f, range, kEnvelopeReleaseCurve,
                kEnvelopeReleaseCenter);
        };
        rerange(GetChild<kVcfEnv1>(), TarsynVcfEnv::kReleaseOffset);
        rerange(GetChild<kVcfEnv2>(), TarsynVcfEnv::kReleaseOffset);
        rerange(GetChild<kVcaEnv1>(), TarsynVcaEnv::kReleaseOffset);
        rerange(GetChild<kVcaEnv2>(), TarsynVcaEnv::kReleaseOffset);
        SetOwnNormalized(kReleaseOffset, position);
        mDirty[kReleaseOffset - kFirstOwnId] = 1;
        mAnyDirty = true;
    }

    // Release offset, scaled by the sustain pedal when the pedal drives the release.
    {
        const float pedal = plain(kSustainSwitch) > 0.5f ? plain(kSustainPedal) : 1.0f;
        const float release
            = modulated(kDstReleaseOffset) ? modulatedPlain(kReleaseOffset, kDstReleaseOffset) : plain(kReleaseOffset);
        const float offset = release * pedal;
        GetChild<kVcfEnv1>().SetParameterPlainValue(TarsynVcfEnv::kReleaseOffset, offset);
        GetChild<kVcfEnv2>().SetParameterPlainValue(TarsynVcfEnv::kReleaseOffset, offset);
        GetChild<kVcaEnv1>().SetParameterPlainValue(TarsynVcaEnv::kReleaseOffset, offset);
        GetChild<kVcaEnv2>().SetParameterPlainValue(TarsynVcaEnv::kReleaseOffset, offset);
    }

    // Glide of the note pitch.
    if (changed(kGlissSwitch))
        SetParameterValue(kFirstIndex[kGlider] + PitchGlider::kQuantize, plain(kGlissSwitch));
    if (changed(kPortaGlissSwitch) || changed(kSustainPedal) || changed(kGlideTime))
    {
        float time = plain(kGlideTime);
        if (plain(kPortaGlissSwitch) > 0.5f)
            time *= plain(kSustainPedal);
        SetParameterPlainValue(kFirstIndex[kGlider] + PitchGlider::kTime, time);
    }

    // Arpeggiator hold from the pedal.
    if (changed(kSustainSwitch) || changed(kSustainPedal))
    {
        const bool switchOn = plain(kSustainSwitch) >= 0.5f;
        if (!switchOn || changed(kSustainSwitch))
        {
            const float hold = switchOn ? 0.0f : plain(kSustainPedal);
            if (!(plain(kPresetLoadingId) >= 0.5f))
                ValuePackets().Push(kArpHold, hold);
            SetParameterValue(kArpHold, hold);
        }
    }

    // Release mode: voices already released stop at once.
    if (changed(kReleaseMode) && plain(kReleaseMode) > 0.5f)
    {
        for (uint32_t voice : engine::VoiceIndexSet(mCountedVoices))
        {
            if (GetVoice(voice).released != 0)
                KillVoice(voice);
        }
    }

    // Noise mode.
    if (changed(kNoiseMode))
    {
        const bool secondCopy = plain(kNoiseMode) >= 0.5f;
        mSharedNoise = !secondCopy;
        if (mScratchStride != 0)
            WireOscillators(1, secondCopy ? 1 : 0);
    }

    // Function generators.
    for (uint32_t k = 1; k <= 3; ++k)
    {
        if (!changed(kFunctionModeOf[k - 1]) && !changed(kFunctionIsPolyOf[k - 1]))
            continue;
        FunctionBank& bank = k == 1 ? GetChild<kFunction1>() : k == 2 ? GetChild<kFunction2>() : GetChild<kFunction3>();
        const uint32_t first = kDstFunctionFirst + 2 * (k - 1);
        ApplyFunctionMode(k, bank, kSrcFunction1 + (k - 1), first, first + 1);
    }
    for (uint32_t k = 1; k <= 3; ++k)
        applyRateType(static_cast<EModule>(kFunction1 + k - 1), kFunctionRateTypeOf[k - 1]);

    // MPE, channel pressure and brightness.
    UpdateExpressionControls();

    // CPU limit: 0 switches the limiter off.
    if (changed(kPolyMaxAllowedCpu))
        GetLimiter().SetLimitPercent(plain(kPolyMaxAllowedCpu));

    return true;
}

} // namespace Orvessa::Processor
