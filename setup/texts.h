// The selected version's wizard texts.
#pragma once

#include <stdint.h>

// String index of text group group of the selected version; "" when there is none.
const char* GetText(uint32_t group, uint32_t index);
