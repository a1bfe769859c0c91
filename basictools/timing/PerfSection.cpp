#include "basictools/timing/PerfSection.h"

#include "basictools/timing/PerfLogger.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <thread>

namespace {

constexpr const char* kUnitTexts[3] = { "ns", "us", "ms" };
constexpr int64_t kUnitDivisors[3] = { 1, 1000, 1000000 };

constexpr const char* kFillBlockGlyphs[] = { " ", "\u2581", "\u2582", "\u2583", "\u2584",
                                             "\u2585", "\u2586", "\u2587", "\u2588" };
constexpr const char* kShadedGlyphs[] = { " ", "\u2591", "\u2592", "\u2593", "\u2588" };
constexpr const char* kAsciiGlyphs[] = { " ", "_", ".", ":", "!", "|" };

constexpr auto kRelaxed = std::memory_order_relaxed;

template <typename T>
void StoreMin(std::atomic<T>& slot, T value)
{
    if (value < slot.load(kRelaxed))
        slot.store(value, kRelaxed);
}

template <typename T>
void StoreMax(std::atomic<T>& slot, T value)
{
    if (value > slot.load(kRelaxed))
        slot.store(value, kRelaxed);
}

void Increment(std::atomic<int32_t>& slot)
{
    slot.store(slot.load(kRelaxed) + 1, kRelaxed);
}

std::string Centred(const std::string& text, int width)
{
    const int pad = width - static_cast<int>(text.size());
    if (pad <= 0)
        return text;
    const int right = pad / 2;
    return std::string(static_cast<size_t>(pad - right), ' ') + text + std::string(static_cast<size_t>(right), ' ');
}

} // namespace

void MeasureStats::Reset(bool ratio)
{
    isRatio.store(ratio, kRelaxed);
    minNs.store(INT64_MAX, kRelaxed);
    maxNs.store(0, kRelaxed);
    totalNs.store(0, kRelaxed);
    minRatio.store(DBL_MAX, kRelaxed);
    maxRatio.store(0.0, kRelaxed);
    totalRatio.store(0.0, kRelaxed);
    count.store(0, kRelaxed);
    ratioCount.store(0, kRelaxed);
}

PerfSection::PerfSection(const std::vector<std::string>& names, int32_t displayUnit)
    : mDisplayUnit(std::clamp(displayUnit, static_cast<int32_t>(kNanoseconds), static_cast<int32_t>(kMilliseconds)))
    , mStats { std::vector<MeasureStats>(names.size()), std::vector<MeasureStats>(names.size()) }
    , mMeasures(names.size())
{
    const PerfLogger& logger = *mRef;
    mBank = &logger.mActiveBank;
    mEnabled = logger.enabled;
    for (size_t i = 0; i < names.size(); ++i)
        mMeasures[i].name = names[i];
    for (auto& bank : mStats)
        for (MeasureStats& stats : bank)
            stats.Reset(false);

    if (!logger.histoMeasure.empty())
    {
        const auto found = std::find(names.begin(), names.end(), logger.histoMeasure);
        if (found != names.end())
        {
            mHistoOn = true;
            mHistoIndex = static_cast<uint32_t>(found - names.begin());
        }
    }
    if (mHistoOn)
    {
        mHistoBars = std::clamp(logger.histoBars, PerfLoggerConf::kMinHistoBars, PerfLoggerConf::kMaxHistoBars);
        mHistoHeight = std::clamp(logger.histoHeight, PerfLoggerConf::kMinHistoHeight, PerfLoggerConf::kMaxHistoHeight);
        mHistoCharset = logger.histoCharset <= PerfLoggerConf::kAscii ? logger.histoCharset : uint8_t { PerfLoggerConf::kFillBlock };

        mHistoMinRatio = logger.histoMinRatio;
        mHistoMaxRatio = logger.histoMaxRatio;
        if (!std::isfinite(mHistoMinRatio) || !std::isfinite(mHistoMaxRatio))
        {
            mHistoMinRatio = 0.0f;
            mHistoMaxRatio = 1.0f;
        }
        if (mHistoMinRatio > mHistoMaxRatio)
            std::swap(mHistoMinRatio, mHistoMaxRatio);
        else if (mHistoMinRatio == mHistoMaxRatio)
            mHistoMaxRatio = mHistoMinRatio + 1.0f;

        mHistoMinNs = logger.histoMinNs;
        mHistoMaxNs = logger.histoMaxNs;
        if (mHistoMaxNs < mHistoMinNs)
            std::swap(mHistoMinNs, mHistoMaxNs);
        else if (mHistoMaxNs == mHistoMinNs)
        {
            if (mHistoMinNs == INT64_MAX)
                --mHistoMinNs;
            else
                ++mHistoMaxNs;
        }
    }
    Calibrate();
}

PerfSection::~PerfSection() = default;

void PerfSection::Calibrate()
{
    const auto wallStart = std::chrono::steady_clock::now();
    const int64_t tickStart = ReadTimeStampCounter();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int64_t tickEnd = ReadTimeStampCounter();
    const auto wallEnd = std::chrono::steady_clock::now();
    const double elapsedUs = std::chrono::duration<double, std::micro>(wallEnd - wallStart).count();
    const int64_t elapsedTicks = tickEnd - tickStart;
    // A counter that did not move would divide by zero; one tick per nanosecond is a sane guess.
    mUsPerTick = elapsedTicks > 0 ? elapsedUs / static_cast<double>(elapsedTicks) : 0.001;
}

int64_t PerfSection::ElapsedNs(uint32_t index) const
{
    if (index >= mMeasures.size())
        return 0;
    const Measure& measure = mMeasures[index];
    if (measure.startTick == 0)
        return measure.accumulatedNs;
    const double ticks = static_cast<double>(ReadTimeStampCounter() - measure.startTick);
    return static_cast<int64_t>(ticks * mUsPerTick * 1000.0) + measure.accumulatedNs;
}

void PerfSection::RecordMeasure(uint32_t index, int64_t durationNs)
{
    if (index >= mMeasures.size())
        return;
    Measure& measure = mMeasures[index];
    if (mEnabled)
    {
        const int bank = mBank->load(std::memory_order_acquire) & 1;
        MeasureStats& stats = mStats[bank][index];
        const bool histogram = mHistoOn && index == mHistoIndex;
        const int64_t reference = measure.referenceNs.load(kRelaxed);
        int bin = -1;
        // A reference set after the bank was reset still decides how this entry is printed.
        stats.isRatio.store(reference > 0, kRelaxed);
        if (reference <= 0)
        {
            StoreMin(stats.minNs, durationNs);
            StoreMax(stats.maxNs, durationNs);
            int64_t total = 0;
            // A total that would overflow stays at the limit rather than wrapping.
            if (__builtin_add_overflow(stats.totalNs.load(kRelaxed), durationNs, &total))
                total = durationNs > 0 ? INT64_MAX : INT64_MIN;
            stats.totalNs.store(total, kRelaxed);
            Increment(stats.count);
            if (histogram)
            {
                if (durationNs < mHistoMinNs)
                    bin = kBelowBin;
                else if (durationNs < mHistoMaxNs)
                {
                    // 128-bit so that wide edges cannot overflow the product.
                    const __int128 offset = static_cast<__int128>(durationNs) - mHistoMinNs;
                    const __int128 width = static_cast<__int128>(mHistoMaxNs) - mHistoMinNs;
                    bin = static_cast<int>(offset * mHistoBars / width);
                }
                else
                    bin = kAboveBin;
            }
        }
        else
        {
            if (durationNs > reference)
                Increment(stats.count);
            const double ratio = static_cast<double>(durationNs) / static_cast<double>(reference);
            stats.totalRatio.store(stats.totalRatio.load(kRelaxed) + ratio, kRelaxed);
            StoreMin(stats.minRatio, ratio);
            StoreMax(stats.maxRatio, ratio);
            Increment(stats.ratioCount);
            if (histogram)
            {
                if (ratio < mHistoMinRatio)
                    bin = kBelowBin;
                else if (ratio < mHistoMaxRatio)
                {
                    const double position = (ratio - mHistoMinRatio) * mHistoBars / (mHistoMaxRatio - mHistoMinRatio);
                    bin = std::min(static_cast<int>(position), mHistoBars - 1);
                }
                else
                    bin = kAboveBin;
            }
        }
        if (bin >= 0)
            Increment(mBins[bank][bin]);
    }
    measure.startTick = 0;
    measure.accumulatedNs = 0;
}

void PerfSection::ResetBank(int bank)
{
    bank &= 1;
    for (size_t i = 0; i < mMeasures.size(); ++i)
        mStats[bank][i].Reset(mMeasures[i].referenceNs.load(kRelaxed) > 0);
    for (auto& bin : mBins[bank])
        bin.store(0, kRelaxed);
}

std::string PerfSection::DurationText(int64_t ns) const
{
    return std::to_string(ns / kUnitDivisors[mDisplayUnit]) + kUnitTexts[mDisplayUnit];
}

bool PerfSection::PrintBank(std::ostream& out, int bank, size_t nameWidth, const Colours& colours) const
{
    bank &= 1;
    std::ostringstream text;
    const int width = static_cast<int>(nameWidth);
    for (size_t i = 0; i < mMeasures.size(); ++i)
    {
        const MeasureStats& stats = mStats[bank][i];
        const std::string& name = mMeasures[i].name;
        if (!stats.isRatio.load(kRelaxed))
        {
            const int32_t count = stats.count.load(kRelaxed);
            if (count <= 0)
                continue;
            text << std::left << std::setw(width) << name << "| Avg: " << DurationText(stats.totalNs.load(kRelaxed) / count)
                 << ", Min: " << DurationText(stats.minNs.load(kRelaxed))
                 << ", Max: " << DurationText(stats.maxNs.load(kRelaxed)) << ", N: " << count << ".\n";
            continue;
        }
        const int32_t ratioCount = stats.ratioCount.load(kRelaxed);
        if (ratioCount <= 0)
            continue;
        const double average = stats.totalRatio.load(kRelaxed) / ratioCount * 100.0;
        const double lowest = stats.minRatio.load(kRelaxed) * 100.0;
        const double highest = stats.maxRatio.load(kRelaxed) * 100.0;
        const char* colour = highest >= 100.0 ? colours.red
                             : highest >= 40.0 ? colours.yellow
                             : highest >= 10.0 ? colours.green
                                               : "";
        text << colour << std::left << std::setw(width) << name << colours.reset << "| Avg: " << std::right << std::fixed
             << std::setprecision(1) << std::setw(4) << average << "%, Min: " << std::setw(4) << lowest
             << "%, Max: " << colour << std::setw(4) << highest << colours.reset
             << "%. >100%: " << stats.count.load(kRelaxed) << ", N: " << ratioCount << ".\n";
    }

    if (mHistoOn)
    {
        int32_t highest = 0;
        for (const auto& bin : mBins[bank])
            highest = std::max(highest, bin.load(kRelaxed));
        if (highest != 0)
            PrintHistogram(text, bank, highest);
    }
    const std::string lines = text.str();
    out << lines;
    return !lines.empty();
}

std::string PerfSection::EdgeLabel(bool ratio, int bar) const
{
    if (ratio)
    {
        const double edge = bar >= mHistoBars ? mHistoMaxRatio
                                              : mHistoMinRatio + (static_cast<double>(mHistoMaxRatio) - mHistoMinRatio) * bar / mHistoBars;
        return std::to_string(std::llround(edge * 100.0));
    }
    int64_t edge = mHistoMaxNs;
    if (bar < mHistoBars)
        edge = static_cast<int64_t>(mHistoMinNs + (static_cast<__int128>(mHistoMaxNs) - mHistoMinNs) * bar / mHistoBars);
    return std::to_string(edge / kUnitDivisors[mDisplayUnit]);
}

void PerfSection::PrintHistogram(std::ostream& out, int bank, int32_t highest) const
{
    const char* const* glyphs = kFillBlockGlyphs;
    int glyphCount = static_cast<int>(std::size(kFillBlockGlyphs));
    if (mHistoCharset == PerfLoggerConf::kShaded)
    {
        glyphs = kShadedGlyphs;
        glyphCount = static_cast<int>(std::size(kShadedGlyphs));
    }
    else if (mHistoCharset == PerfLoggerConf::kAscii)
    {
        glyphs = kAsciiGlyphs;
        glyphCount = static_cast<int>(std::size(kAsciiGlyphs));
    }

    const std::string& name = mMeasures[mHistoIndex].name;
    if (!name.empty())
        out << name << ":\n";

    const bool ratio = mStats[bank][mHistoIndex].isRatio.load(kRelaxed);
    const int32_t rows = std::min(mHistoHeight, highest);
    const int32_t perRow = highest / rows;
    const std::string unit = ratio ? "%" : kUnitTexts[mDisplayUnit];
    const std::string highestText = std::to_string(highest);
    const int cell = static_cast<int>(std::max(EdgeLabel(ratio, 0).size(), EdgeLabel(ratio, mHistoBars).size()));
    const int label = static_cast<int>(std::max(unit.size() + 2, highestText.size() + 1));

    const auto& bins = mBins[bank];
    auto cellText = [&](int bin, int32_t row) {
        const int32_t count = bins[bin].load(kRelaxed);
        const int32_t base = row * perRow;
        int glyph = 0;
        if (count <= base)
            glyph = 0;
        else if (count - base >= perRow)
            glyph = glyphCount - 1;
        else
        {
            glyph = static_cast<int>(static_cast<int64_t>(count - base) * glyphCount / perRow);
            if (row == 0)
                glyph = std::max(glyph, 1);
        }
        std::string text;
        for (int i = 0; i < cell; ++i)
            text += glyphs[glyph];
        return text;
    };

    for (int32_t row = rows - 1; row >= 0; --row)
    {
        out << std::right << std::setw(label) << (row == rows - 1 ? highestText + "|" : std::string("|"));
        out << cellText(kBelowBin, row);
        for (int bar = 0; bar < mHistoBars; ++bar)
            out << ' ' << cellText(bar, row);
        out << ' ' << cellText(kAboveBin, row) << "|\n";
    }

    out << std::right << std::setw(label) << (unit + " |");
    out << std::string(static_cast<size_t>(cell % 2 == 0 ? cell / 2 + 1 : (cell + 1) / 2), ' ');
    for (int bar = 0; bar < mHistoBars; ++bar)
        out << Centred(EdgeLabel(ratio, bar), cell) << ' ';
    out << Centred(EdgeLabel(ratio, mHistoBars), cell);
    out << std::string(static_cast<size_t>((cell + 1) / 2), ' ') << "|\n";
}
