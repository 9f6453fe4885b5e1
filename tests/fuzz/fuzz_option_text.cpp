// Fuzzes the stored-option conversion: any text either gives no value or a
// value whose decimal text reads back as the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "options/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<std::int16_t> value = pomu::option_from_text(text);
    if (value && pomu::option_from_text(pomu::option_to_text(*value)) != value) std::abort();
    return 0;
}
