#pragma once
// A fixed table of per-voice dispersion values: voice copy i of a cloned module receives entry i.

#include <cstdint>
#include <vector>

namespace Orvessa::engine {

class TableDisperser
{
public:
    // values in voice order.
    explicit TableDisperser(std::vector<float> values = {});
    virtual ~TableDisperser();

    // A table's values never change with the seed.
    virtual void Update(uint32_t seed);

    // Entry index, or 0.0 at and beyond the table's end.
    float Value(uint32_t index) const { return index < mValues.size() ? mValues[index] : 0.0f; }
    uint32_t Size() const { return static_cast<uint32_t>(mValues.size()); }
    bool IsEmpty() const { return mValues.empty(); }
    const std::vector<float>& Values() const { return mValues; }
    // Grows with 0.0 entries or drops the tail; the cloner fills an empty table before use.
    void Resize(uint32_t count) { mValues.resize(count, 0.0f); }

private:
    std::vector<float> mValues;
};

} // namespace Orvessa::engine
