#pragma once
// The two C11 atomic names the VST3 SDK's reference count uses when it is told to: its Linux
// default adds atomically, then reads the count again without synchronisation, so two last
// releases at once may both read zero and delete twice. GCC's C++ has no <stdatomic.h>; this one
// gives those names over the compiler's atomic builtins. Only the SDK's funknown.cpp sees it.
#include <cstdint>

typedef std::int_least32_t atomic_int_least32_t;

#define atomic_fetch_add(object, operand) __atomic_fetch_add((object), (operand), __ATOMIC_SEQ_CST)
