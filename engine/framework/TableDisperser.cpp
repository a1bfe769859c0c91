#include "engine/framework/TableDisperser.h"

#include <utility>

namespace Orvessa::engine {

TableDisperser::TableDisperser(std::vector<float> values) : mValues(std::move(values)) {}

TableDisperser::~TableDisperser() = default;

void TableDisperser::Update(uint32_t) {}

} // namespace Orvessa::engine
