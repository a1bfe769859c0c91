#pragma once
// The preset taxonomy as the preset store reads it: types and subtypes, characteristics, the
// renamings that bring older classifications up to date, and the instruments' variations. One
// process-wide set, filled before the first preset is read and only read afterwards.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

// Category or type name to its ordered values.
using NamedLists = std::map<std::string, std::vector<std::string>>;
// Categories in their table order, each with its characteristics.
using OrderedNamedLists = std::vector<std::pair<std::string, std::vector<std::string>>>;

struct STaxonomyVariant
{
    // Type name to its subtypes.
    NamedLists mTypes;
    // Characteristic category to its allowed values.
    NamedLists mCharacteristics;
    // Characteristic category to the legacy characteristics it gathers, in table order.
    OrderedNamedLists mCharacteristicCategories;
    std::set<std::string> mValidTypes;
};

struct SInstrumentVariations
{
    // The parameter whose value selects the variation.
    std::string mParameterName;
    std::vector<std::string> mNames;
    bool mHasVariations = true;
};

struct PresetTaxonomy
{
    STaxonomyVariant mInstruments;
    // For the effect products (registry category 9).
    STaxonomyVariant mEffects;
    std::map<std::string, std::string> mTypeRenaming;
    // Legacy type ("Bass", "Lead", "Pad", "SFX", "Strings") to (legacy characteristic to subtype).
    std::map<std::string, std::map<std::string, std::string>> mLegacySubtypes;
    // Type to (old subtype to new subtype), for factory presets.
    std::map<std::string, std::map<std::string, std::string>> mFactorySubtypeRenaming;
    // Legacy characteristic to its new name; an empty name drops it.
    std::map<std::string, std::string> mCharacteristicRenaming;
    std::map<int32_t, SInstrumentVariations> mVariations;

    // The variant for a product: effects for registry category 9.
    const STaxonomyVariant& VariantFor(int32_t instrumentId) const;
    const SInstrumentVariations* FindVariations(int32_t instrumentId) const;

    // The process-wide taxonomy.
    static const PresetTaxonomy& Get();
    // Replaces it; only the taxonomy initialiser does this, before presets are read.
    static void Install(PresetTaxonomy taxonomy);
    // The taxonomy this product ships with.
    static PresetTaxonomy Default();
};

} // namespace Orvessa::DuzeZeroduzOze
